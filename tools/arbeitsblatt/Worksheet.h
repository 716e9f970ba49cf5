// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "ClassResults.h"
#include "store/Questions.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace wortava::arbeitsblatt {

struct SheetQuestion {
    store::QuestionTable table = store::QuestionTable::Rechtschreibung;
    QString question;
    QString wrong;
    QString correct;
    QString picture; // the "Bild" value of a spelling question; empty when none
};

struct Sheet {
    QString title;
    QString pupil; // written on the name line; empty leaves the line blank
    QList<SheetQuestion> questions;
};

struct SheetOptions {
    QString pictureFolder; // the program's bilder/
    QDate date;
    // A draw in [0, 1) per question, as the quiz draws for its buttons.
    std::function<float()> draw;
};

inline constexpr int kMaxQuestions = 100;
inline constexpr int kDefaultQuestions = 10;

// "Lenas Übungsblatt", "Jonas’ Übungsblatt".
QString practiceTitle(const QString& pupil);
// "Arbeitsblatt Rechtschreibung".
QString tableTitle(store::QuestionTable table);

// The first `count` questions of `table` in the quiz's order, those with a question and both answers.
// Throws store::StoreError.
QList<SheetQuestion> tableQuestions(const QString& databasePath, store::QuestionTable table, int count);

// Every question row of the database, for practiceQuestions(). Throws store::StoreError.
QList<SheetQuestion> allQuestions(const QString& databasePath);

// The pupil's `count` most-missed questions of the given tables (all when empty), most often wrong
// first, as the report's per-pupil part lists them. The answers and the picture come from the
// database's row of the same question and right answer; a question no longer in it keeps the wrong
// answer given most often and has no picture.
QList<SheetQuestion> practiceQuestions(const auswertung::ClassResults& results, const QString& pupil,
                                       const QList<store::QuestionTable>& tables, int count,
                                       const QList<SheetQuestion>& database);

// The pupils of `results` in their order, each once.
QStringList pupilsOf(const auswertung::ClassResults& results);

// The answers of one question as printed: first is a), second b).
struct PlacedAnswers {
    QString first;
    QString second;
    bool correctFirst = false;
};
PlacedAnswers placeAnswers(const SheetQuestion& q, float draw);

// Writes the sheets one after the other into one A4 PDF: each its questions, then its answer key on
// a page of its own. The file is replaced only when the whole PDF is written. `notes` gets a German
// line for each picture that could not be drawn. False with *error set on failure.
bool writeWorksheetPdf(const QString& path, const QList<Sheet>& sheets, const SheetOptions& options,
                       QStringList* notes, QString* error);

// One practice sheet per pupil who missed a question, each in a file of its own in `folder`
// ("uebungsblatt-lena.pdf"). Returns pupil -> file name for those written; false with *error set when
// a file cannot be written.
bool writePracticeSheets(const auswertung::ClassResults& results, const QList<SheetQuestion>& database,
                         const QString& folder, int count, const SheetOptions& options,
                         QMap<QString, QString>* written, QStringList* notes, QString* error);

} // namespace wortava::arbeitsblatt
