// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "store/Questions.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace toolstest {

using Values = std::array<std::optional<QString>, 5>; // Frage, falsche, richtige, Schwierigkeitsgrad, Bild

// A question database with the program's schema and `rows` in `table`.
void makeQuestionDb(const QString& path,
                    wortava::store::QuestionTable table = wortava::store::QuestionTable::Grammatik,
                    const QList<Values>& rows = {});

struct Played {
    QString question;
    QString correct;
    QString given;
};

// One finished round as the quiz screen of `table` writes it, through the quiz's own variant, log
// and results file, into programFolder/auswertung. Returns the results file's path. With a valid
// `journalTime` the round is dated in the journal with that time, as the quiz does it.
QString playRound(const QString& programFolder, const QString& learnerName,
                  wortava::store::QuestionTable table, bool afterOpening, const QList<Played>& answers,
                  const QDateTime& journalTime = {});

struct Outcome {
    int exitCode = -1; // -1 when the tool crashed or hung
    QString out;
    QString err;
};

// A tool run to its end in `workingDir` (a hang is cut after a minute), its output read as UTF-8.
Outcome run(const QString& program, const QStringList& args, const QString& workingDir = {});

// A program of this build, by name.
QString tool(const char* name);

} // namespace toolstest
