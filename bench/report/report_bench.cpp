// SPDX-License-Identifier: EUPL-1.2
// The class report with pictures, as a teacher runs it: wortava-auswertung --db over a program folder
// of 500 results files and 200 spelling pictures (metafiles, SVGs, PNGs and JPEGs). Goal: under 2 s.
// Prints the best of three runs as ours/goal. WORTAVA_BENCH_KEEP=DIR keeps the folder there.
#include "quiz/QuizVariant.h"
#include "quiz/model/EvaluationLog.h"
#include "quiz/model/ResultsFile.h"
#include "store/Questions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int kPictures = 200;
constexpr int kPupils = 167; // three topics each: 501 files
constexpr int kRounds = 4;
constexpr double kGoalSeconds = 2.0;

struct Question {
    QString frage, falsch, richtig, bild;
};

bool makeDb(const QString& path, const QList<Question>& spelling) {
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    sqlite3_exec(db, wortava::store::schemaSql().toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    const QByteArray insert =
        wortava::store::insertQuestionSql(wortava::store::QuestionTable::Rechtschreibung);
    sqlite3_prepare_v2(db, insert.constData(), -1, &st, nullptr);
    for (const Question& q : spelling) {
        sqlite3_reset(st);
        const QByteArray f = q.frage.toUtf8(), w = q.falsch.toUtf8(), r = q.richtig.toUtf8(),
                         b = q.bild.toUtf8();
        sqlite3_bind_text(st, 1, f.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, w.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, r.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, "leicht", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 5, b.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return true;
}

// 200 pictures from the demo ones: each format in turn, metafiles most.
QList<Question> makePictures(const QDir& bilder) {
    const QDir demo(QStringLiteral(WORTAVA_SOURCE_DIR "/demo/bilder"));
    const QStringList wmfs = demo.entryList({QStringLiteral("*.wmf")}, QDir::Files, QDir::Name);
    const QStringList svgs = demo.entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    QList<Question> out;
    for (int i = 0; i < kPictures; ++i) {
        const QString name = QStringLiteral("bild%1").arg(i, 3, 10, QLatin1Char('0'));
        switch (i % 5) {
        case 0:
        case 1:
        case 2:
            QFile::copy(demo.filePath(wmfs[i % wmfs.size()]), bilder.filePath(name + QStringLiteral(".wmf")));
            break;
        case 3:
            QFile::copy(demo.filePath(svgs[i % svgs.size()]), bilder.filePath(name + QStringLiteral(".svg")));
            break;
        default: {
            // A phone-sized photo stand-in: 1200 x 900, larger than the box.
            QImage photo(1200, 900, QImage::Format_RGB32);
            photo.fill(QColor::fromHsv(i % 360, 120, 220));
            QPainter(&photo).fillRect(100, 100, 400, 300, Qt::darkBlue);
            photo.save(bilder.filePath(name + (i % 2 ? QStringLiteral(".jpg") : QStringLiteral(".png"))),
                       i % 2 ? "JPEG" : "PNG");
        }
        }
        out.append({QStringLiteral("Wie schreibt man das auf dem Bild?"), QStringLiteral("Falsch%1").arg(i),
                    QStringLiteral("Wort%1").arg(i), name});
    }
    return out;
}

void writeResults(const QString& programFolder, const QList<Question>& spelling) {
    using namespace wortava::quiz;
    const QuizVariant* topics[] = {&kSpelling, &kGrammar, &kTenses};
    for (int p = 0; p < kPupils; ++p) {
        for (const QuizVariant* t : topics) {
            QString log;
            for (int r = 0; r < kRounds; ++r) {
                log += EvaluationLog::header();
                for (int n = 1; n <= 19; ++n) {
                    const int k = (p * 7 + r * 19 + n * 3) % kPictures;
                    const bool right = (p + n + r) % 4 != 0;
                    const Question& q = spelling[k];
                    const QString question = t == &kSpelling ? q.frage : QStringLiteral("Frage %1").arg(k);
                    log += EvaluationLog::answerLine(question, q.richtig, right ? q.richtig : q.falsch, right,
                                                     static_cast<std::int16_t>(n),
                                                     t->rules.blankBeforeWrongNumber);
                }
                log += QStringLiteral("\r\n");
            }
            appendToResultsFile(resultsPath(programFolder, QStringLiteral("Kind%1").arg(p),
                                            QString::fromLatin1(t->rules.resultsSuffix)),
                                log);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir temp;
    const QString keep = qEnvironmentVariable("WORTAVA_BENCH_KEEP");
    const QString root = keep.isEmpty() ? temp.path() : keep;
    QDir(root).mkpath(QStringLiteral("bilder"));
    QDir(root).mkpath(QStringLiteral("auswertung"));
    QDir(root).mkpath(QStringLiteral("out"));
    const QList<Question> spelling = makePictures(QDir(root).filePath(QStringLiteral("bilder")));
    const QString db = QDir(root).filePath(QStringLiteral("db1.mdb"));
    QFile::remove(db);
    if (!makeDb(db, spelling)) {
        std::fprintf(stderr, "cannot write the database\n");
        return 1;
    }
    writeResults(root, spelling);

    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        QProcess tool;
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        tool.start(QStringLiteral(WORTAVA_BIN_DIR "/wortava-auswertung"),
                   {QDir(root).filePath(QStringLiteral("auswertung")), QStringLiteral("--db"), db,
                    QStringLiteral("--out"), QDir(root).filePath(QStringLiteral("out"))});
        if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit ||
            tool.exitCode() != 0) {
            std::fprintf(stderr, "wortava-auswertung failed: %s, exit %d\n", qPrintable(tool.errorString()),
                         tool.exitCode());
            return 1;
        }
        best = std::min(best, clock.nsecsElapsed() / 1e9);
    }
    const qint64 pageBytes = QFileInfo(QDir(root).filePath(QStringLiteral("out/bericht.html"))).size();
    std::printf("report, %d results files, %d pictures: ours/goal = %.3f s / %.1f s = %.2f (page %.1f MB)\n",
                kPupils * 3, kPictures, best, kGoalSeconds, best / kGoalSeconds, pageBytes / 1e6);
    return 0;
}
