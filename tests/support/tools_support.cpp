// SPDX-License-Identifier: EUPL-1.2
#include "tools_support.h"

#include "quiz/QuizVariant.h"
#include "quiz/model/EvaluationLog.h"
#include "quiz/model/ResultsFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <sqlite3.h>
#include <stdexcept>

namespace toolstest {

void makeQuestionDb(const QString& path, wortava::store::QuestionTable table, const QList<Values>& rows) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot create the test database");
    const QByteArray schema = wortava::store::schemaSql().toUtf8();
    sqlite3_exec(db, schema.constData(), nullptr, nullptr, nullptr);
    const QByteArray insert = wortava::store::insertQuestionSql(table);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, insert.constData(), -1, &st, nullptr);
    for (const Values& row : rows) {
        sqlite3_reset(st);
        for (int c = 0; c < 5; ++c) {
            if (row[c]) {
                const QByteArray utf8 = row[c]->toUtf8();
                sqlite3_bind_text(st, c + 1, utf8.constData(), static_cast<int>(utf8.size()),
                                  SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_null(st, c + 1);
            }
        }
        if (sqlite3_step(st) != SQLITE_DONE)
            throw std::runtime_error("cannot fill the test database");
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

QString playRound(const QString& programFolder, const QString& learnerName,
                  wortava::store::QuestionTable table, bool afterOpening, const QList<Played>& answers,
                  const QDateTime& journalTime) {
    using namespace wortava::quiz;
    const QuizVariant& variant = table == wortava::store::QuestionTable::Grammatik ? kGrammar
                                 : table == wortava::store::QuestionTable::Zeiten  ? kTenses
                                                                                   : kSpelling;
    const bool blankBeforeWrong = variant.rules.blankBeforeWrongNumber;
    const QString path =
        resultsPath(programFolder, learnerName, QString::fromLatin1(variant.rules.resultsSuffix));
    QString log = afterOpening ? EvaluationLog::header() : QString();
    RoundCounts counts;
    for (int i = 0; i < answers.size(); ++i) {
        const Played& a = answers[i];
        ++(a.given == a.correct ? counts.right : counts.wrong);
        log += EvaluationLog::answerLine(a.question, a.correct, a.given, a.given == a.correct,
                                         static_cast<std::int16_t>(i + 1), blankBeforeWrong);
    }
    QString error;
    if (journalTime.isValid()) {
        setJournalClock([journalTime] { return journalTime; });
        QString journalError;
        const bool stored = appendRound(path, log, counts, &error, &journalError);
        setJournalClock({});
        if (!stored || !journalError.isEmpty())
            throw std::runtime_error((error + journalError).toStdString());
        return path;
    }
    if (!appendToResultsFile(path, log, &error))
        throw std::runtime_error(error.toStdString());
    return path;
}

Outcome run(const QString& program, const QStringList& args, const QString& workingDir) {
    QProcess p;
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    p.start(program, args);
    Outcome r;
    // A guard against a hang, not a measurement.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("timed out");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString tool(const char* name) {
    return QDir(QStringLiteral(WORTAVA_BIN_DIR)).filePath(QString::fromLatin1(name));
}

} // namespace toolstest
