// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "store/Questions.h"

#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace wortava::auswertung {

// The three quiz topics as they appear in results file names.
struct Topic {
    store::QuestionTable table;
    const char* suffix;      // "_Grammatik.txt"
    const char* displayName; // "Grammatik"
};
const QList<Topic>& topics();
const Topic& topicOf(store::QuestionTable table);
// The topic and pupil part of a results file name; nullopt for any other file.
struct ResultsFileName {
    QString pupil;
    store::QuestionTable table;
};
std::optional<ResultsFileName> parseResultsFileName(const QString& fileName);

struct Answer {
    QString question;
    QString correct;
    QString given;
    bool right = false;
    int number = 0;
    int line = 0; // 1-based line in the file
};

struct Round {
    QList<Answer> answers;
    bool afterHeader = false; // first round after an opening of the quiz screen
    QDate date;               // from the journal, as the playing machine's clock read; null: undated
};

struct Issue {
    int line = 0;
    QString reason;
    bool skipped = true; // false: reported, but the line still counts
};

// Questions known by their text and correct answer (a null column is the empty text, as in the
// results file). The wrong answer, when known, lets a wrong-answer line be checked too.
class QuestionCatalog {
public:
    void add(const QString& question, const QString& correct, const std::optional<QString>& wrong = {});
    bool supports(const Answer& a) const;
    bool isEmpty() const { return pairs_.isEmpty(); }

private:
    QSet<QString> pairs_;      // question + '\0' + correct
    QSet<QString> withWrong_;  // question + '\0' + correct + '\0' + wrong
    QSet<QString> wrongKnown_; // pairs whose wrong answer is known
};

// An answer line that could be split in more than one way; resolved later, when the lines of all
// files are known.
struct PendingLine {
    int roundIndex = 0;
    QList<Answer> candidates;
};

struct ParsedFile {
    QList<Round> rounds;
    QList<Issue> issues;
    QList<PendingLine> pending;
};

// Splits one answer line (without its line end). Texts may contain " - " themselves, so every
// split that fits the line is a candidate; the catalog, when given, picks among them.
struct LineSplit {
    enum Kind { Ok, Damaged, Ambiguous } kind = Damaged;
    QList<Answer> candidates; // one for Ok, several for Ambiguous
    QString reason;           // for Damaged
    QString note;             // a deviation that still lets the line count
};
LineSplit splitAnswerLine(QStringView line, store::QuestionTable table, const QuestionCatalog* catalog);

bool isHeaderLine(QStringView line);

// Reads one results file (Windows-1252, CR LF). A block is a run of answer lines after an empty
// line; a round is a block with at least one answer.
ParsedFile parseResults(QByteArrayView bytes, store::QuestionTable table, const QuestionCatalog* catalog);

// Resolves the pending lines of `file` with `learned`; what stays open becomes an issue.
void resolvePending(ParsedFile& file, const QuestionCatalog& learned);

} // namespace wortava::auswertung
