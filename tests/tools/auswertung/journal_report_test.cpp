// SPDX-License-Identifier: EUPL-1.2
// The report's weeks: rounds dated by the journal, undated ones, a period, and damaged journals.
#include "ClassResults.h"
#include "Reports.h"
#include "testsupport.h"
#include "tools_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace wortava;
using namespace wortava::auswertung;
using store::QuestionTable;
using toolstest::Played;

namespace {

const Played kRight{QStringLiteral("Q1"), QStringLiteral("R1"), QStringLiteral("R1")};
const Played kWrong{QStringLiteral("Q2"), QStringLiteral("R2"), QStringLiteral("F2")};

QDateTime at(int month, int day, int hour = 10) {
    return QDateTime(QDate(2026, month, day), QTime(hour, 0), QTimeZone("Europe/Berlin"));
}

class Weeks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(program.path()).mkdir(QStringLiteral("auswertung")));
        folder = QDir(program.path()).filePath(QStringLiteral("auswertung"));
    }
    QString play(const QList<Played>& answers, const QDateTime& when = {},
                 const QString& who = QStringLiteral("Lena")) {
        return toolstest::playRound(program.path(), who, QuestionTable::Grammatik, false, answers, when);
    }
    const PupilTopic& lena(const ClassResults& r) {
        for (const PupilTopic& p : r.pupils)
            if (p.pupil == QLatin1String("Lena"))
                return p;
        throw std::runtime_error("no Lena");
    }
    QTemporaryDir program;
    QString folder;
};

TEST_F(Weeks, RoundsOnTwoDaysShowAsTwoWeeksAndOlderRoundsAsUndated) {
    play({kRight, kWrong});             // an older version: no journal line
    play({kRight, kRight}, at(10, 9));  // Friday, week 41
    play({kWrong, kWrong}, at(10, 12)); // Monday, week 42
    play({kRight, kWrong}, at(10, 12, 23));
    const ClassResults all = readResultsFolder(folder, nullptr);
    EXPECT_TRUE(all.issues.isEmpty()) << all.issues.value(0).issue.reason.toStdString();
    const PupilTopic& p = lena(all);
    EXPECT_EQ(p.rounds, 4);
    ASSERT_EQ(p.weeks.size(), 2);
    EXPECT_EQ(p.weeks.firstKey(), QDate(2026, 10, 5));
    EXPECT_EQ(p.weeks.lastKey(), QDate(2026, 10, 12));
    EXPECT_EQ(p.weeks.first().rounds, 1);
    EXPECT_EQ(p.weeks.first().right, 2);
    EXPECT_EQ(p.weeks.last().rounds, 2);
    EXPECT_EQ(p.weeks.last().answers, 4);
    EXPECT_EQ(p.weeks.last().right, 1);
    EXPECT_EQ(p.undated.rounds, 1);

    const QString csv = QString::fromUtf8(weeksCsv(all));
    EXPECT_TRUE(csv.contains(QStringLiteral("\"Lena\";Grammatik;KW 41/2026;05.10.2026;1;2;2;100,0\r\n")))
        << csv.toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral("\"Lena\";Grammatik;KW 42/2026;12.10.2026;2;4;1;25,0\r\n")));
    EXPECT_TRUE(csv.contains(QStringLiteral("\"Lena\";Grammatik;ohne Datum;;1;2;1;50,0\r\n")));
    const QString html = QString::fromUtf8(reportHtml(all, folder, QDateTime::currentDateTime()));
    EXPECT_TRUE(html.contains(QStringLiteral("ohne Datum: 1 Runde, 50,0 % richtig")));
    EXPECT_EQ(html.count(QStringLiteral("class=\"rounds\"")), 4) << "two weeks for Lena, two for the class";

    // A period: the second week only; the undated round cannot be placed in it.
    Period period;
    period.from = QDate(2026, 10, 10);
    const ClassResults later = readResultsFolder(folder, nullptr, {}, period);
    EXPECT_EQ(lena(later).rounds, 2);
    EXPECT_EQ(lena(later).answers, 4);
    EXPECT_EQ(later.undatedLeftOut, 1);
    EXPECT_EQ(later.outsideLeftOut, 1);
    period.to = QDate(2026, 10, 11);
    EXPECT_EQ(lena(readResultsFolder(folder, nullptr, {}, period)).rounds, 0);
}

TEST_F(Weeks, ADamagedJournalIsReportedPerLineAndTheRestIsUsed) {
    const QString file = play({kRight, kWrong}, at(10, 9));
    play({kWrong, kWrong}, at(10, 13));
    const QString journal = QDir(folder).filePath(QStringLiteral("Lena_Grammatik.log"));
    QByteArray lines = testsupport::readFile(journal);
    const QByteArrayList good = lines.split('\n');
    const qint64 size = QFileInfo(file).size();
    lines += "das gehört nicht hierher\n";
    lines += "2026-10-14T10:00:00+02:00\tBen_Grammatik.txt\t0\t10\t1\t1\n";
    lines += "2026-10-14T10:00:00+02:00\tLena_Grammatik.txt\t" + QByteArray::number(size) + "\t40\t1\t1\n";
    lines += "2026-10-14T10:00:00+02:00\tLena_Grammatik.txt\t0\t" + good[0].split('\t')[3] + "\t2\t0\n";
    lines += "2026-10-14T10:00:00\tLena_Grammatik.txt\t0\t10\t1\t1\n";
    lines += good[0] + "\n";
    lines += "2026-10-14T10:00";
    testsupport::writeFile(journal, lines);
    const ClassResults r = readResultsFolder(folder, nullptr);
    QStringList reasons;
    for (const FileIssue& i : r.issues) {
        EXPECT_EQ(i.file, QStringLiteral("Lena_Grammatik.log"));
        reasons << QStringLiteral("%1 %2").arg(i.issue.line).arg(i.issue.reason);
    }
    ASSERT_EQ(reasons.size(), 7) << reasons.join('\n').toStdString();
    EXPECT_TRUE(reasons[0].startsWith(QStringLiteral("3 keine Zeile des Rundenbuchs")));
    EXPECT_TRUE(reasons[1].startsWith(QStringLiteral("4 nennt eine andere Ergebnisdatei")));
    EXPECT_TRUE(reasons[2].startsWith(QStringLiteral("5 die Runde ab Byte"))) << reasons[2].toStdString();
    EXPECT_TRUE(reasons[3].startsWith(QStringLiteral("6 passt nicht zur Ergebnisdatei")));
    EXPECT_TRUE(reasons[4].startsWith(QStringLiteral("7 Zeitangabe")));
    EXPECT_TRUE(reasons[5].startsWith(QStringLiteral("8 die Runde ab Byte 0 steht schon")));
    EXPECT_TRUE(reasons[6].startsWith(QStringLiteral("9 letzte Zeile ohne Zeilenende")));
    EXPECT_EQ(lena(r).weeks.size(), 2) << "the two good lines still date their rounds";
    EXPECT_EQ(lena(r).undated.rounds, 0);

    // The results file cut after its first round: the second line's block is gone.
    QFile cut(file);
    ASSERT_TRUE(cut.resize(good[1].split('\t')[2].toLongLong()));
    testsupport::writeFile(journal, good[0] + "\n" + good[1] + "\n");
    const ClassResults after = readResultsFolder(folder, nullptr);
    ASSERT_EQ(after.issues.size(), 1);
    EXPECT_EQ(after.issues[0].issue.line, 2);
    EXPECT_EQ(lena(after).weeks.size(), 1);
}

} // namespace
