// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "ResultsParser.h"

#include <QDateTime>
#include <QMap>
#include <functional>

namespace wortava::auswertung {

struct QuestionTally {
    store::QuestionTable table = store::QuestionTable::Rechtschreibung;
    QString question;
    QString correct;
    int asked = 0;
    int wrong = 0;
    QMap<QString, int> wrongAnswers;
    double shareWrong() const { return asked ? double(wrong) / asked : 0.0; }
    // The wrong answer given most often (ties: the first in text order) and how often.
    QString mostCommonWrong(int* count = nullptr) const;
    // Lower end of the 95 % interval of the wrong share: a question missed 2 of 2 times ranks
    // below one missed 20 of 25 times.
    double misleadScore() const;
};

// Rounds of one week (or of no known date) and their answers.
struct WeekTally {
    int rounds = 0;
    int answers = 0;
    int right = 0;
};

// The Monday that begins the week of `day`.
QDate weekStart(const QDate& day);
// "KW 51/2026"
QString weekName(const QDate& monday);

// The report's period; an open end is a null date. Undated rounds fall outside any period.
struct Period {
    QDate from;
    QDate to;
    bool isSet() const { return !from.isNull() || !to.isNull(); }
    bool contains(const QDate& day) const {
        return !day.isNull() && (from.isNull() || day >= from) && (to.isNull() || day <= to);
    }
};

struct PupilTopic {
    QString pupil;
    store::QuestionTable table = store::QuestionTable::Rechtschreibung;
    int rounds = 0;
    int answers = 0;
    int right = 0;
    int lastRoundAnswers = 0;
    int lastRoundRight = 0;
    QDateTime lastChange;
    QMap<QDate, WeekTally> weeks; // by the week's Monday
    WeekTally undated;
    int wrong() const { return answers - right; }
    // The questions this pupil got wrong at least once, most often wrong first.
    QList<QuestionTally> missed;
};

struct FileIssue {
    QString file; // file name inside the results folder
    Issue issue;
};

struct ClassResults {
    QList<PupilTopic> pupils;       // by pupil, then topic
    QList<QuestionTally> questions; // most misleading first
    QList<FileIssue> issues;
    int filesRead = 0;
    QStringList unreadable; // "name: reason"
    int journalsRead = 0;
    Period period;
    int undatedLeftOut = 0; // rounds without a date, not counted because a period was asked for
    int outsideLeftOut = 0; // dated rounds outside the period
};

// `progress(done, total)` runs after each file when given.
using Progress = std::function<void(int done, int total)>;

// Reads every results file of `folder` without changing, moving or locking any of them. Other
// files are left alone. `database`, when not null, splits lines whose texts contain " - ".
ClassResults readResultsFolder(const QString& folder,
                               const QMap<store::QuestionTable, QuestionCatalog>* database,
                               const Progress& progress = {}, const Period& period = {});

// The journal's name for a results file: ".txt" becomes ".log", as the quiz writes it.
QString journalFileName(const QString& resultsFileName);

// Dates the rounds of one results file from its journal. Each journal line must name this file and
// a whole append in `results` whose rounds have its right and wrong counts; any other line is an issue
// and dates nothing.
void applyJournal(QByteArrayView journal, const QString& resultsFileName, QByteArrayView results,
                  QList<Round>& rounds, QList<Issue>& issues);

// The question tables of a question database (opened read-only) as catalogs. Throws
// store::StoreError.
QMap<store::QuestionTable, QuestionCatalog> loadCatalogs(const QString& databasePath);

// The "Bild" values of the spelling questions by questionKey(): several rows may share a question
// and its answer. A null value is left out. Throws store::StoreError.
QMap<QString, QStringList> loadPictureNames(const QString& databasePath);
QString questionKey(const QString& question, const QString& correct);

} // namespace wortava::auswertung
