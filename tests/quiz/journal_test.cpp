// SPDX-License-Identifier: EUPL-1.2
// The round journal beside each results file: its lines, its failures, and many writers at once.
#include "platform/text/Cp1252.h"
#include "quiz/model/ResultsFile.h"
#include "quiz_fixture.h"
#include "results_lock_blocks.h"

#include <QDir>
#include <QProcess>
#include <QTimeZone>
#include <memory>
#include <set>

using namespace wortava;
using namespace wortava::quiz;

namespace {

QList<QByteArrayList> journalFields(const QString& resultsPath) {
    QList<QByteArrayList> out;
    const QByteArray all = testsupport::readFile(journalPath(resultsPath));
    for (const QByteArray& line : all.split('\n'))
        if (!line.isEmpty())
            out.append(line.split('\t'));
    return out;
}

class Journal : public quiztest::QuizFixture {
protected:
    void TearDown() override {
        setJournalClock({});
        QuizFixture::TearDown();
    }
    void playRounds(QuizScreen* quiz, int rounds) {
        for (int r = 0; r < rounds; ++r)
            for (int i = 0; i < 19; ++i)
                quiz->cmdantwort[i % 2]->click();
    }
};

TEST_F(Journal, EachStoredRoundGetsOneLineWithItsTimeBlockAndCounts) {
    testsupport::makeQuestionDb(workDir.path(), {testsupport::row("Frage", "falsch", "richtig")});
    const QTimeZone berlin("Europe/Berlin");
    QDateTime clock(QDate(2026, 12, 18), QTime(9, 5, 0), berlin);
    setJournalClock([&] { return clock; });
    QuizScreen* quiz = openQuiz(ScreenId::Gramm);
    ASSERT_NE(quiz, nullptr);
    playRounds(quiz, 1);
    clock = QDateTime(QDate(2026, 6, 19), QTime(14, 0, 30), berlin); // summer time
    playRounds(quiz, 1);

    const QString file = resultsFile("Gast_Grammatik.txt");
    EXPECT_EQ(journalPath(file), resultsFile("Gast_Grammatik.log"));
    const QByteArray results = testsupport::readFile(file);
    const QList<QByteArrayList> lines = journalFields(file);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0][0], "2026-12-18T09:05:00+01:00");
    EXPECT_EQ(lines[1][0], "2026-06-19T14:00:30+02:00");
    qint64 end = 0;
    for (const QByteArrayList& f : lines) {
        ASSERT_EQ(f.size(), 6);
        EXPECT_EQ(f[1], "Gast_Grammatik.txt");
        EXPECT_EQ(f[2].toLongLong(), end) << "the blocks follow each other";
        end += f[3].toLongLong();
        // Which answer button is right is drawn at random; the counts add up to the round.
        EXPECT_EQ(f[4].toInt() + f[5].toInt(), 19);
        const QByteArray block = results.mid(f[2].toLongLong(), f[3].toLongLong());
        EXPECT_EQ(block.count(" RICHTIG "), f[4].toInt());
        EXPECT_EQ(block.count(" FALSCH "), f[5].toInt());
    }
    EXPECT_EQ(end, results.size());
}

TEST_F(Journal, AJournalThatCannotBeWrittenCostsNoRoundAndIsToldOnce) {
    testsupport::makeQuestionDb(workDir.path(), {testsupport::row("Frage", "falsch", "richtig")});
    // A folder in the journal's place: it can never be opened for writing.
    ASSERT_TRUE(QDir().mkpath(resultsFile("Gast_Grammatik.log")));
    QuizScreen* quiz = openQuiz(ScreenId::Gramm);
    ASSERT_NE(quiz, nullptr);
    boxes.clear();
    playRounds(quiz, 2);
    const QStringList texts = boxes.texts();
    EXPECT_EQ(texts.filter(QStringLiteral("ohne Datum")).size(), 1) << texts.join('\n').toStdString();
    EXPECT_TRUE(texts.filter(QStringLiteral("nicht gespeichert")).isEmpty());
    EXPECT_EQ(testsupport::readFile(resultsFile("Gast_Grammatik.txt")).count(" - Frage "), 38);
    EXPECT_TRUE(quiz->lblauswertung->text().isEmpty()) << "the rounds are stored, not kept for later";

    // Directly: the round is stored, the reason says what went wrong.
    QString error, journalError;
    EXPECT_TRUE(
        appendRound(resultsFile("Gast_Grammatik.txt"), QStringLiteral("x"), {1, 0}, &error, &journalError));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(journalError.isEmpty());
}

TEST_F(Journal, ATornLineIsCutBackBeforeTheNextOne) {
    const QString file = resultsFile("Gast_Grammatik.txt");
    testsupport::writeFile(journalPath(file),
                           "2026-12-18T09:05:00+01:00\tGast_Grammatik.txt\t0\t12\t1\t0\n2026-12-18T09:");
    setJournalClock([] { return QDateTime(QDate(2026, 12, 19), QTime(10, 0), QTimeZone::utc()); });
    QString error, journalError;
    ASSERT_TRUE(appendRound(file, QStringLiteral("Runde"), {3, 4}, &error, &journalError));
    EXPECT_TRUE(journalError.isEmpty()) << journalError.toStdString();
    EXPECT_EQ(testsupport::readFile(journalPath(file)),
              QByteArray("2026-12-18T09:05:00+01:00\tGast_Grammatik.txt\t0\t12\t1\t0\n"
                         "2026-12-19T10:00:00+00:00\tGast_Grammatik.txt\t0\t7\t3\t4\n"));
    // A results file that fails writes no journal line.
    EXPECT_FALSE(appendRound(QStringLiteral("/dev/full"), QString(5000, QLatin1Char('x')), {1, 1}, &error,
                             &journalError));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/dev/full.log")));
}

TEST(JournalLock, ThirtyProcessesFinishingAtOnceLeaveOneWholeLinePerBlock) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Gast_Grammatik.txt"));
    constexpr int kProcesses = 30, kRounds = 5;
    std::vector<std::unique_ptr<QProcess>> helpers;
    for (int id = 1; id <= kProcesses; ++id) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(WORTAVA_LOCK_HELPER),
                 {QStringLiteral("rounds"), path, QString::number(id), QString::number(kRounds)});
        helpers.push_back(std::move(p));
    }
    for (auto& p : helpers) {
        ASSERT_TRUE(p->waitForFinished(240000));
        EXPECT_EQ(p->exitCode(), 0);
    }
    const QByteArray results = testsupport::readFile(path);
    const QByteArray journal = testsupport::readFile(journalPath(path));
    ASSERT_TRUE(journal.endsWith('\n'));
    std::set<std::pair<int, int>> seen;
    qint64 covered = 0;
    for (const QByteArray& line : journal.chopped(1).split('\n')) {
        const QByteArrayList f = line.split('\t');
        ASSERT_EQ(f.size(), 6) << line.constData();
        const int k = f[4].toInt(), id = f[5].toInt();
        const QByteArray want = toCp1252(locktest::blockLog(id, k)) + "\r\n";
        EXPECT_EQ(f[3].toLongLong(), want.size());
        EXPECT_EQ(results.mid(f[2].toLongLong(), f[3].toLongLong()), want) << line.constData();
        EXPECT_TRUE(seen.insert({id, k}).second) << "two lines for block " << id << " " << k;
        covered += f[3].toLongLong();
    }
    EXPECT_EQ(seen.size(), std::size_t{kProcesses * kRounds});
    EXPECT_EQ(covered, results.size()) << "a block without its line";
}

} // namespace
