// SPDX-License-Identifier: EUPL-1.2
// A big import as a teacher's "export, edit, import" makes it: 75,000 rows into a table of 50,000,
// a third of them there already. The skip of questions already there must cost little beside the
// plain append (--doppelte-erlauben). Prints the best of three runs of each as ours/baseline.
#include "store/Database.h"
#include "store/Questions.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

using wortava::store::QuestionTable;

constexpr int kInTable = 50000;
constexpr int kInFile = 75000;
constexpr int kOverlap = 25000; // rows of the file that the table holds

QString frage(int i) {
    return QStringLiteral("Wie lautet die Vergangenheit von Verb %1?").arg(i);
}

void makeDb(const QString& path) {
    QFile(path).open(QIODevice::WriteOnly);
    wortava::store::Database db(path, wortava::store::OpenMode::ReadWrite);
    db.exec(wortava::store::schemaSql().toUtf8().constData());
    wortava::store::Transaction tx(db);
    wortava::store::Statement insert(db,
                                     wortava::store::insertQuestionSql(QuestionTable::Zeiten).constData());
    for (int i = 0; i < kInTable; ++i) {
        insert.reset();
        insert.bind(1, std::optional<QString>(frage(i)));
        insert.bind(2, std::optional<QString>(QStringLiteral("falsch%1").arg(i)));
        insert.bind(3, std::optional<QString>(QStringLiteral("richtig%1").arg(i)));
        insert.bind(4, std::optional<QString>());
        insert.bind(5, std::optional<QString>());
        insert.step();
    }
    tx.commit();
}

QByteArray csv() {
    QByteArray out = "Frage;falsche Antwort;richtige Antwort;Schwierigkeitsgrad;Bild\r\n";
    for (int i = kInTable - kOverlap; i < kInTable - kOverlap + kInFile; ++i)
        out += frage(i).toUtf8() + ";falsch" + QByteArray::number(i) + ";richtig" + QByteArray::number(i) +
               ";;\r\n";
    return out;
}

// Seconds of the best of three imports, each into a fresh copy of the table.
double bestImport(const QDir& dir, const QStringList& extra) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const QString db = dir.filePath(QStringLiteral("db1.mdb"));
        QFile::remove(db);
        QFile::copy(dir.filePath(QStringLiteral("vorher.mdb")), db);
        QProcess tool;
        tool.setWorkingDirectory(dir.path());
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        tool.start(
            QStringLiteral(WORTAVA_BIN_DIR "/wortava-fragen"),
            QStringList{QStringLiteral("import"), QStringLiteral("zeiten"), QStringLiteral("neu.csv")} +
                extra);
        if (!tool.waitForFinished(300000) || tool.exitStatus() != QProcess::NormalExit ||
            tool.exitCode() != 0) {
            std::fprintf(stderr, "wortava-fragen failed: %s\n", tool.readAllStandardError().constData());
            return -1;
        }
        best = std::min(best, clock.nsecsElapsed() / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    makeDb(dir.filePath(QStringLiteral("vorher.mdb")));
    QFile f(dir.filePath(QStringLiteral("neu.csv")));
    if (!f.open(QIODevice::WriteOnly) || f.write(csv()) < 0)
        return 1;
    f.close();
    const double skipping = bestImport(dir, {});
    const double appending = bestImport(dir, {QStringLiteral("--doppelte-erlauben")});
    if (skipping < 0 || appending < 0)
        return 1;
    std::printf("import of %d rows into %d, %d there already: ours/baseline (--doppelte-erlauben) = %.3f s / "
                "%.3f s = %.2f\n",
                kInFile, kInTable, kOverlap, skipping, appending, skipping / appending);
    return 0;
}
