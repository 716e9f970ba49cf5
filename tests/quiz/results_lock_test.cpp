// SPDX-License-Identifier: EUPL-1.2
#include "platform/text/Cp1252.h"
#include "quiz/model/ResultsFile.h"
#include "quiz_fixture.h"
#include "results_lock_blocks.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <atomic>
#include <map>
#include <thread>

using namespace wortava;
using namespace wortava::quiz;

namespace {

// The path comes from the build: the macro must expand to a string literal, since QStringLiteral
// accepts nothing else.
const QString kHelper = QStringLiteral(WORTAVA_LOCK_HELPER);

// A process of the helper, ended and reaped when the test leaves.
struct Helper {
    // The helper's error output goes straight to the test's own, so a failed block or a file that
    // grew is reported in the test log. Standard output stays readable here and carries only the
    // word "locked".
    QProcess process;
    explicit Helper(const QStringList& args) {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(kHelper, args);
    }
    // A helper in "hold" mode would otherwise run on for good. The system drops a process's fcntl
    // locks when it dies, so leaving the scope of a Helper also frees the file.
    ~Helper() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // The helper prints the word only after fcntl has granted the lock, so true means the file is
    // locked by now. A helper that ends early or stays silent for 10 seconds gives false.
    bool saidLocked() { return process.waitForReadyRead(10000) && process.readLine().startsWith("locked"); }
};

// Separate processes are essential: fcntl locks belong to the process, so threads of one program
// would never shut each other out. The holder keeps taking the lock for 0 to 3 ms while both
// appenders write.
TEST(ResultsLock, TwoAppendersAndABusyHolderLoseNoBlockAndMixNone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Gast_Grammatik.txt"));
    constexpr int kBlocks = 1000;
    Helper holder({QStringLiteral("hold"), path});
    ASSERT_TRUE(holder.process.waitForStarted());
    Helper a({QStringLiteral("append"), path, QStringLiteral("1"), QString::number(kBlocks)});
    Helper b({QStringLiteral("append"), path, QStringLiteral("2"), QString::number(kBlocks)});
    for (Helper* h : {&a, &b}) {
        // The limit applies to each appender in turn. Exit code 0 means that each of its appends
        // reported success; the first failure ends the helper with 1.
        ASSERT_TRUE(h->process.waitForFinished(240000));
        EXPECT_EQ(h->process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(h->process.exitCode(), 0);
    }
    // It ends by itself only when the file grew during one of its spells.
    EXPECT_FALSE(holder.process.waitForFinished(100)) << "an append ignored the lock";

    // Walk the file block by block: each must be exactly the block it says it is.
    const QByteArray content = testsupport::readFile(path);
    // An id not seen before starts at 0 through operator[], so the first block of each appender
    // must have number 1.
    std::map<int, int> lastOf;
    int blocks = 0;
    qsizetype at = 0;
    while (at < content.size()) {
        int id = 0, k = 0;
        ASSERT_EQ(std::sscanf(content.constData() + at, "Block %d %d", &id, &k), 2) << "at byte " << at;
        // The file holds Windows-1252 bytes and each append adds a line end after its log. The
        // expected block is rebuilt from the id and number just read, so one foreign byte inside
        // it fails the comparison.
        const QByteArray want = toCp1252(locktest::blockLog(id, k)) + "\r\n";
        ASSERT_EQ(content.mid(at, want.size()), want) << "block " << id << " " << k << " at byte " << at;
        EXPECT_EQ(k, lastOf[id] + 1) << "appender " << id << " skipped or repeated a block";
        lastOf[id] = k;
        // Stepping by the exact block length means that stray bytes between two blocks make the
        // next sscanf fail.
        at += want.size();
        ++blocks;
    }
    EXPECT_EQ(blocks, 2 * kBlocks);
    EXPECT_EQ(lastOf[1], kBlocks);
    EXPECT_EQ(lastOf[2], kBlocks);
}

class LockedResults : public quiztest::QuizFixture {};

TEST_F(LockedResults, ALockHeldPastTheWaitIsAWriteFailureThatKeepsTheLog) {
    testsupport::makeQuestionDb(workDir.path(), {testsupport::row("Frage", "falsch", "richtig")});
    // Short against the 60 seconds the helper holds the lock, so the append must give up first.
    context.resultsLockWait = std::chrono::milliseconds(300);
    const QString file = resultsFile("Gast_Grammatik.txt");
    testsupport::writeFile(file, "earlier\r\n");

    // Declared outside the block because the same screen, with the log it kept, has to play on
    // after the helper is gone.
    QuizScreen* quiz = nullptr;
    // Direct: refused, nothing written.
    {
        Helper holder({QStringLiteral("holdfor"), file, QStringLiteral("60000")});
        ASSERT_TRUE(holder.saidLocked());
        QString error;
        EXPECT_FALSE(appendToResultsFile(file, QStringLiteral("x"), &error, {}, 300));
        EXPECT_TRUE(error.startsWith(QStringLiteral("Sperren"))) << error.toStdString();
        // The lock is advisory, so a plain read works while the other process holds it.
        EXPECT_EQ(testsupport::readFile(file), QByteArray("earlier\r\n"));

        // Through the grammar screen: the German message, the log kept for the next round.
        quiz = openQuiz(ScreenId::Gramm);
        ASSERT_NE(quiz, nullptr);
        boxes.clear();
        // Nineteen answers make a round, and the write is tried within the last click.
        for (int i = 0; i < 19; ++i)
            quiz->cmdantwort[0]->click();
        EXPECT_TRUE(boxes.texts().join('\n').contains(QStringLiteral("nicht gespeichert")));
        EXPECT_TRUE(quiz->lblauswertung->text().startsWith(QStringLiteral("Frage: - Richtige Antwort:")));
        EXPECT_EQ(testsupport::readFile(file), QByteArray("earlier\r\n"));
    }

    // The other machine is done: the next round writes both.
    for (int i = 0; i < 19; ++i)
        quiz->cmdantwort[0]->click();
    const QByteArray content = testsupport::readFile(file);
    EXPECT_TRUE(content.startsWith("earlier\r\nFrage: - Richtige Antwort:"));
    // The refused round's 19 lines and the 19 of the round just played: 38 in one write.
    EXPECT_EQ(content.count(" - Frage "), 38);
}

// The last click does not return before the round is stored, so the lock can only be released from
// inside it. A timer does that, which works only if events are processed during the wait.
TEST_F(LockedResults, TheWindowPaintsTheBusyLineWhileAnotherMachineHoldsTheFile) {
    testsupport::makeQuestionDb(workDir.path(), {testsupport::row("Frage", "falsch", "richtig")});
    // Far beyond the release below: the round is stored once the other machine lets go.
    context.resultsLockWait = std::chrono::milliseconds(60000);
    const QString file = resultsFile("Gast_Grammatik.txt");
    testsupport::writeFile(file, "earlier\r\n");
    QuizScreen* quiz = openQuiz(ScreenId::Gramm);
    ASSERT_NE(quiz, nullptr);
    ASSERT_TRUE(quiz->isVisible());
    for (int i = 0; i < 18; ++i)
        quiz->cmdantwort[0]->click();
    boxes.clear();

    Helper holder({QStringLiteral("holduntil"), file});
    ASSERT_TRUE(holder.saidLocked());
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            paints += e->type() == QEvent::Paint;
            // False passes the event on, so the line is still painted as usual.
            return false;
        }
    } counter;
    quiz->savingLine->installEventFilter(&counter);

    // Runs inside the round's end: the lock is released only once the line has been painted.
    int ticks = 0;
    bool painted = false;
    // After 30 seconds the lock is released even without a paint. That is below the 60 seconds of
    // lock wait, so a missing paint fails as such and not as a failed write.
    QElapsedTimer failsafe;
    failsafe.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        painted = quiz->savingLine->isVisible() && counter.paints > 0;
        if (painted || failsafe.hasExpired(30000)) {
            // Stopped first, so the newline is sent once.
            tick.stop();
            holder.process.write("\n");
            // QProcess buffers what is written; waiting here pushes the newline out to the helper
            // at once.
            holder.process.waitForBytesWritten(10000);
        }
    });
    tick.start(1);
    quiz->cmdantwort[0]->click(); // the last answer: the round ends and waits for the lock
    tick.stop();

    EXPECT_TRUE(painted) << "the busy line was not painted while the lock was held";
    // The timer starts right before the click and stops right after it, so a tick proves that
    // events ran during the wait.
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(quiz->savingLine->text(), QStringLiteral("Ergebnis wird gespeichert …"));
    EXPECT_FALSE(quiz->savingLine->isVisible()) << "the line goes once the round is stored";
    EXPECT_FALSE(boxes.texts().join('\n').contains(QStringLiteral("nicht gespeichert")));
    ASSERT_FALSE(boxes.shown().empty());
    EXPECT_EQ(boxes.shown().back().text, QStringLiteral("Der Test ist beendet. Willst du noch einmal?"));
    const QByteArray content = testsupport::readFile(file);
    EXPECT_TRUE(content.startsWith("earlier\r\nFrage: - Richtige Antwort:"));
    EXPECT_EQ(content.count(" - Frage "), 19);
    EXPECT_TRUE(quiz->lblauswertung->text().isEmpty());
}

TEST_F(LockedResults, AnUncontendedRoundNeverShowsTheBusyLine) {
    testsupport::makeQuestionDb(workDir.path(), {testsupport::row("Frage", "falsch", "richtig")});
    QuizScreen* quiz = openQuiz(ScreenId::Gramm);
    ASSERT_NE(quiz, nullptr);
    bool shown = false;
    // Watches for the Show event itself, because a line shown and hidden again within one click
    // would go unnoticed by a later isVisible().
    struct ShowWatch : QObject {
        bool* shown;
        explicit ShowWatch(bool* s)
            : shown(s) {}
        bool eventFilter(QObject*, QEvent* e) override {
            *shown |= e->type() == QEvent::Show;
            return false;
        }
    } watch(&shown);
    quiz->savingLine->installEventFilter(&watch);
    for (int i = 0; i < 19; ++i)
        quiz->cmdantwort[0]->click();
    EXPECT_FALSE(shown);
    EXPECT_EQ(testsupport::readFile(resultsFile("Gast_Grammatik.txt")).count(" - Frage "), 19);
}

TEST_F(LockedResults, AQuizOpensWhileTheEditorSavesAtTheSameMoment) {
    const QString db =
        testsupport::makeQuestionDb(workDir.path(), {testsupport::row("Frage", "falsch", "richtig")});
    // Set only once the exclusive transaction has begun and the update is done, so the quiz is
    // opened while the database is locked.
    std::atomic<bool> locked{false};
    // The editor's save: one short write transaction, here held for 500 ms.
    std::thread editor([&] {
        store::Database writer(db, store::OpenMode::ReadWrite);
        writer.exec("BEGIN EXCLUSIVE");
        writer.exec("UPDATE grammatik SET Frage = 'neu'");
        locked = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        writer.exec("COMMIT");
    });
    while (!locked)
        std::this_thread::yield();
    QuizScreen* quiz = openQuiz(ScreenId::Gramm);
    // Joined before the first ASSERT: a failing ASSERT returns from the test, and destroying a
    // thread that is still joinable ends the whole program.
    editor.join();
    ASSERT_NE(quiz, nullptr) << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(quiz->findChild<QLineEdit*>(QStringLiteral("Text1"))->text(), QStringLiteral("neu"))
        << "the quiz waited for the save and read what it stored";
}

} // namespace
