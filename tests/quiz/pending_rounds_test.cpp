// SPDX-License-Identifier: EUPL-1.2
// A round the results file did not take is kept in the pupil's data folder and stored first next time.
#include "platform/text/Cp1252.h"
#include "quiz/model/OffThread.h"
#include "quiz/model/ResultsFile.h"
#include "quiz_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimeZone>
#include <sys/stat.h>
#include <unistd.h>

using namespace wortava;
using namespace wortava::quiz;

namespace {

// Plays or writes rounds that could not be stored and checks what lands on disk: the kept round in
// its pending file, then that round and the next one in the results file, with a journal line for
// each. Three tests click through real quiz windows from the fixture; two call keepPending and
// appendRound directly to control the bytes. After a window is left, the posted deletion is
// delivered first and the detached worker waited for second, since files looked at earlier may not
// be complete. The small readers below turn the journal and the file modes into values to compare.
QList<QByteArrayList> journalFields(const QString& resultsPath) {
    QList<QByteArrayList> out;
    // A final line break leaves an empty last piece when split; it is skipped, so the size of the
    // list is the number of journal lines.
    for (const QByteArray& line : testsupport::readFile(journalPath(resultsPath)).split('\n'))
        if (!line.isEmpty())
            out.append(line.split('\t'));
    return out;
}

// Gives -1 when stat fails, so a file that does not exist can never match an expected mode.
int modeOf(const QString& path) {
    struct stat st {};
    // The mask drops the file type: a regular file's 0100600 becomes 0600.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// One right and one wrong answer, to agree with the counts below. The ß is one byte in Cp1252 and
// two in UTF-8, so a comparison of bytes also checks the encoding. The text has no line break at
// its end; storing adds it.
const QString kLog = QStringLiteral("Frage: - Richtige Antwort: - gegebene Antwort:\r\n\r\n"
                                    "Wie heißt das? - Maß - Maß -  RICHTIG  - Frage 1\r\n"
                                    "Und das? - Fuß - Fuss -  FALSCH  - Frage2");
const RoundCounts kLogCounts{1, 1};

class Pending : public quiztest::QuizFixture {
protected:
    void TearDown() override {
        // A test's clock may refer to a local of the test body, which is gone by now. It is
        // dropped before the base class closes the windows and waits for their workers.
        setJournalClock({});
        QuizFixture::TearDown();
    }
    // Alternates between the two answer buttons, beginning with the first: 19 clicks, a whole
    // round, are ten on button 0 and nine on button 1.
    void answer(QuizScreen* quiz, int times) {
        for (int i = 0; i < times; ++i)
            quiz->cmdantwort[i % 2]->click();
    }
    QString auswertung() const { return QDir(programDir.path()).filePath(QStringLiteral("auswertung")); }
};

TEST_F(Pending, ARoundLeftUnsavedIsStoredBeforeTheNextWithItsOwnJournalLine) {
    testsupport::makeQuestionDb(workDir.path(), {testsupport::row("Frage", "falsch", "richtig")});
    const QTimeZone berlin("Europe/Berlin");
    QDateTime clock(QDate(2026, 12, 18), QTime(9, 5, 0), berlin);
    // The clock is captured by reference, so moving `clock` forward later also moves the journal's
    // time.
    setJournalClock([&] { return clock; });
    // Back to the menu, and the window closed.
    for (const bool viaBack : {true, false}) {
        SCOPED_TRACE(viaBack ? "back" : "closed");
        // A name for each way of leaving gives each pass its own results file, and with it its own
        // pending file and journal, so the counts below start from nothing.
        const QString name = viaBack ? QStringLiteral("Lena") : QStringLiteral("Tom");
        const QString file = resultsFile(name + QStringLiteral("_Grammatik.txt"));
        ASSERT_TRUE(QDir(auswertung()).removeRecursively()); // the results cannot be written
        QuizScreen* quiz = openQuiz(ScreenId::Gramm, name);
        ASSERT_NE(quiz, nullptr);
        // Drops what was shown while opening, so the search below sees only the prompts of this
        // round.
        boxes.clear();
        answer(quiz, 19);
        EXPECT_TRUE(boxes.texts().join('\n').contains(QStringLiteral("hebt sie für dich auf")));
        // Played again (the default answer), five answers, then left: only the whole round is kept.
        answer(quiz, 5);
        if (viaBack) {
            quiz->cmdback->click();
        } else {
            quiz->close();
        }
        // No event loop runs in the test body, so the window's posted deletion has to be delivered
        // by hand. This comes before the wait: only work that has been started can be waited for.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        OffThread::waitForDetached(); // the closed window keeps its round on a worker
        // The pointer from before the quiz was opened may be stale, so the menu is looked up
        // again. If none is open, a new one is made, because openQuiz switches from a menu.
        menu = static_cast<quiztest::FakeMenu*>(context.screens.find(ScreenId::Menu));
        if (!menu)
            menu = new quiztest::FakeMenu(context);
        const QString pending = pendingPath(file);
        EXPECT_TRUE(pending.startsWith(dataHome.path() + QStringLiteral("/Wortava/ausstehend/")));
        // The kept answers are for their owner alone; the folder also needs the execute bit to be
        // entered.
        EXPECT_EQ(modeOf(pending), 0600);
        EXPECT_EQ(modeOf(QFileInfo(pending).path()), 0700);

        // Writable again: a later round of the same exercise stores both, in order.
        ASSERT_TRUE(QDir().mkpath(auswertung()));
        // Copied before the clock moves on: this is the time the kept round was played.
        const QDateTime first = clock;
        // With both rounds on the same day, a kept round wrongly dated at the moment of storing
        // would go unnoticed.
        clock = clock.addDays(1);
        quiz = openQuiz(ScreenId::Gramm, name);
        ASSERT_NE(quiz, nullptr);
        answer(quiz, 19);
        const QByteArray results = testsupport::readFile(file);
        EXPECT_EQ(results.count("Frage: - Richtige"), 2);
        // Two rounds of 19 make 38; the five answers of the round left early would make 43. The
        // search text stops before the number because it is written both as "Frage 1" and as
        // "Frage2".
        EXPECT_EQ(results.count(" - Frage"), 38) << "the unfinished answers are never stored";
        EXPECT_FALSE(QFile::exists(pending));
        const QList<QByteArrayList> lines = journalFields(file);
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0][0], first.toString(Qt::ISODate).toLatin1()) << "dated when it was played";
        EXPECT_EQ(lines[1][0], clock.toString(Qt::ISODate).toLatin1());
        // The journal's blocks must cover the results file without gap or overlap: field 2 is a
        // block's start, field 3 its length in bytes, and each block starts where the one before
        // it ended.
        qint64 end = 0;
        for (const QByteArrayList& f : lines) {
            ASSERT_EQ(f.size(), 6);
            EXPECT_EQ(f[2].toLongLong(), end);
            const QByteArray block = results.mid(end, f[3].toLongLong());
            EXPECT_TRUE(block.startsWith("Frage: - Richtige"));
            EXPECT_EQ(f[4].toInt() + f[5].toInt(), 19);
            // Fields 4 and 5 are the right and the wrong answers. The capitals keep the header's
            // "Richtige" out of the count.
            EXPECT_EQ(block.count(" RICHTIG "), f[4].toInt());
            end += f[3].toLongLong();
        }
        // The last block ends exactly at the end of the file, so no bytes are stored without a
        // journal line.
        EXPECT_EQ(end, results.size());
        quiz->cmdback->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        OffThread::waitForDetached(); // the closed window keeps its round on a worker
        menu = static_cast<quiztest::FakeMenu*>(context.screens.find(ScreenId::Menu));
    }
}

// Root writes into any folder: as root, the test runs itself again as the user nobody.
TEST_F(Pending, AReadOnlyResultsFolderKeepsTheRoundUntilItIsWritableAgain) {
    if (::geteuid() == 0) {
        // execute() gives the exit code, or a negative value when the program cannot be started,
        // so one comparison covers both a missing and a failing runuser.
        if (QProcess::execute(QStringLiteral("runuser"), {QStringLiteral("--version")}) != 0)
            GTEST_SKIP() << "root ignores the folder's write bits, and runuser is not installed";
        QProcess pupil;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("TMPDIR")); // root's may be closed to nobody
        env.insert(QStringLiteral("HOME"), QStringLiteral("/tmp"));
        pupil.setProcessEnvironment(env);
        // The folder the tests were started in may be closed to nobody; the root folder can be
        // entered.
        pupil.setWorkingDirectory(QStringLiteral("/"));
        pupil.setProcessChannelMode(QProcess::MergedChannels);
        pupil.start(
            QStringLiteral("runuser"),
            {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
             QCoreApplication::applicationFilePath(),
             QStringLiteral(
                 "--gtest_filter=Pending.AReadOnlyResultsFolderKeepsTheRoundUntilItIsWritableAgain")});
        // Waits without a time limit. The child does not run as root, so it passes over this
        // branch and starts no further process.
        ASSERT_TRUE(pupil.waitForFinished(-1));
        const QString output = QString::fromLocal8Bit(pupil.readAll());
        EXPECT_EQ(pupil.exitCode(), 0) << output.toStdString();
        // The exit code is also 0 when the filter matches nothing or the test is skipped; only
        // this line proves that it ran and passed.
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        return;
    }
    testsupport::makeQuestionDb(workDir.path(), {testsupport::row("Frage", "falsch", "richtig")});
    const QString file = resultsFile(QStringLiteral("Gast_Grammatik.txt"));
    // The folder can still be read and entered, but no file can be created in it. The test before
    // covers a folder that is absent.
    ASSERT_EQ(::chmod(QFile::encodeName(auswertung()).constData(), 0555), 0);
    QuizScreen* quiz = openQuiz(ScreenId::Gramm);
    ASSERT_NE(quiz, nullptr);
    boxes.clear();
    // The verdicts and the failure, then "Nein".
    for (int i = 0; i < 20; ++i)
        boxes.setNextAnswer(MessageAnswer::Ok);
    // Nineteen verdicts and one failure message use up the twenty Ok, so this answer meets the
    // question about playing again. One box more or fewer would shift it to the wrong prompt.
    boxes.setNextAnswer(MessageAnswer::No);
    answer(quiz, 19);
    EXPECT_TRUE(boxes.texts().join('\n').contains(QStringLiteral("hebt sie für dich auf")));
    EXPECT_EQ(boxes.shown().back().text, QStringLiteral("Der Test ist beendet. Willst du noch einmal?"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    OffThread::waitForDetached(); // the closed window keeps its round on a worker
    // The refused save leaves no results file behind, not even an empty one.
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(modeOf(pendingPath(file)), 0600);

    ASSERT_EQ(::chmod(QFile::encodeName(auswertung()).constData(), 0755), 0);
    menu = static_cast<quiztest::FakeMenu*>(context.screens.find(ScreenId::Menu));
    ASSERT_NE(menu, nullptr) << "\"Nein\" goes back to the menu";
    quiz = openQuiz(ScreenId::Gramm);
    ASSERT_NE(quiz, nullptr);
    answer(quiz, 19);
    EXPECT_EQ(testsupport::readFile(file).count("Frage: - Richtige"), 2);
    EXPECT_EQ(journalFields(file).size(), 2);
    EXPECT_FALSE(QFile::exists(pendingPath(file)));
}

TEST_F(Pending, WithoutAPlaceToKeepItThePupilIsToldTheRoundIsLostOnLeaving) {
    testsupport::makeQuestionDb(workDir.path(), {testsupport::row("Frage", "falsch", "richtig")});
    // Takes away the first place for the round; the next step takes away the second, so it can be
    // neither stored nor kept.
    ASSERT_TRUE(QDir(auswertung()).removeRecursively());
    // A file where the data folder should be.
    testsupport::writeFile(QDir(dataHome.path()).filePath(QStringLiteral("Wortava")), "kein Ordner");
    QuizScreen* quiz = openQuiz(ScreenId::Gramm);
    ASSERT_NE(quiz, nullptr);
    boxes.clear();
    answer(quiz, 19);
    // The warning comes with the failed save, while the pupil can still choose to stay, and
    // replaces the promise to keep the round.
    EXPECT_TRUE(
        boxes.texts().join('\n').contains(QStringLiteral("Wenn du aufhörst, gehen sie leider verloren.")));
    quiz->cmdback->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    OffThread::waitForDetached(); // the closed window keeps its round on a worker
}

TEST_F(Pending, AForeignOrDamagedPendingFileIsNeverAppended) {
    const QString file = resultsFile(QStringLiteral("Gast_Grammatik.txt"));
    const QString other = resultsFile(QStringLiteral("Anna_Grammatik.txt"));
    const QDateTime when(QDate(2026, 12, 18), QTime(9, 5, 0), QTimeZone("Europe/Berlin"));
    // Written for another pupil to get well-formed bytes, from which the cases below are built by
    // changing one thing at a time.
    ASSERT_TRUE(keepPending(other, kLog, kLogCounts, when));
    const QByteArray good = testsupport::readFile(pendingPath(other));
    // The lines before the first "Runde" name the results file the round belongs to. With the path
    // exchanged, the head fits `file`, so a case built on it is refused for its own defect and not
    // for its owner.
    const QByteArray ownHead = good.left(good.indexOf("Runde\t"))
                                   .replace(QFile::encodeName(QFileInfo(other).absoluteFilePath()),
                                            QFile::encodeName(QFileInfo(file).absoluteFilePath()));
    const QByteArray round = good.mid(good.indexOf("Runde\t"));
    QByteArray wrongCounts = round;
    // The sum stays two, so only comparing each count with the verdicts in the block shows the
    // mismatch.
    wrongCounts.replace("\t1\t1\t", "\t2\t0\t");
    // The 9 is the true length of "hallo" and two line breaks, 5 + 4 bytes; what is wrong is that
    // the text is no results block.
    QByteArray notABlock = "Runde\t2026-12-18T09:05:00+01:00\t1\t0\t9\nhallo\r\n\r\n\n";
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"garbage", "\x7F"
                    "ELF binary"},
        {"another results file's", good},
        {"counts that do not match", ownHead + wrongCounts},
        {"no results block", ownHead + notABlock},
        {"a second header line", ownHead + round + "Ergebnisdatei\t/x\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without results or journal, so the file compared below can hold nothing
        // but what this append wrote.
        QFile::remove(file);
        QFile::remove(journalPath(file));
        testsupport::writeFile(pendingPath(file), c.bytes);
        ::chmod(QFile::encodeName(pendingPath(file)).constData(), 0600);
        QString error;
        QString journalError;
        // A pending file that is refused must not stop the new round from being stored.
        ASSERT_TRUE(appendRound(file, QStringLiteral("neu"), {1, 0}, &error, &journalError))
            << error.toStdString();
        EXPECT_EQ(testsupport::readFile(file), QByteArray("neu\r\n"));
        EXPECT_EQ(testsupport::readFile(pendingPath(file)), c.bytes) << "left alone";
        // A new round to keep puts the foreign file aside and starts a good one.
        ASSERT_TRUE(keepPending(file, kLog, kLogCounts, when));
        // The same log, counts and time give the same record, byte for byte, after a head that now
        // names this file.
        EXPECT_TRUE(testsupport::readFile(pendingPath(file)).endsWith(round));
        QFile::remove(pendingPath(file));
    }
    const QStringList aside =
        QDir(QFileInfo(pendingPath(file)).path()).entryList({QStringLiteral("*.defekt-*")});
    EXPECT_FALSE(aside.isEmpty()) << "put aside, not deleted";

    // The well-formed file of this results file is stored, before the new round.
    QFile::remove(file);
    // Differs from the refused "another results file's" case only in the path in its head.
    testsupport::writeFile(pendingPath(file), ownHead + round);
    ::chmod(QFile::encodeName(pendingPath(file)).constData(), 0600);
    QString error;
    QString journalError;
    ASSERT_TRUE(appendRound(file, QStringLiteral("neu"), {1, 0}, &error, &journalError));
    EXPECT_EQ(testsupport::readFile(file), toCp1252(kLog) + "\r\nneu\r\n");

    // A question from an old database may hold a line break; its round is still kept.
    const QString broken = QStringLiteral("\r\nZwei\nZeilen? - a - a -  RICHTIG  - Frage 1");
    // The bare line break inside the question must not be taken for the end of the kept round. The
    // counts {1, 0} match its single RICHTIG.
    ASSERT_TRUE(keepPending(file, broken, {1, 0}, when));
    ASSERT_TRUE(appendRound(file, QStringLiteral("neu"), {1, 0}, &error, &journalError));
    // The file still holds the rounds stored above, so only its end is compared.
    EXPECT_TRUE(testsupport::readFile(file).endsWith(toCp1252(broken) + "\r\nneu\r\n"));
}

TEST_F(Pending, ACrashAfterThePendingAppendNeverStoresItTwice) {
    const QString file = resultsFile(QStringLiteral("Gast_Grammatik.txt"));
    const QDateTime when(QDate(2026, 12, 18), QTime(9, 5, 0), QTimeZone("Europe/Berlin"));
    const QByteArray block = toCp1252(kLog) + "\r\n";
    // Noted and appended, then the crash: found at its offset, only its journal line is added.
    // Noted but never appended: stored now.
    for (const bool appended : {true, false}) {
        SCOPED_TRACE(appended ? "appended" : "only noted");
        // The journal of the first pass would otherwise add its two lines to the count of the
        // second.
        QFile::remove(journalPath(file));
        // Eight bytes: the offset at which the kept round belongs, noted below as the 8 in the
        // "Begonnen" line.
        testsupport::writeFile(file, "vorher\r\n");
        ASSERT_TRUE(keepPending(file, kLog, kLogCounts, when));
        QFile pending(pendingPath(file));
        ASSERT_TRUE(pending.open(QIODevice::Append));
        pending.write("Begonnen\t0\t8\n");
        pending.close();
        // Rebuilds by hand what a crash leaves: the block is in the results file, while the
        // pending file is still there and the journal line is not.
        if (appended) {
            QFile results(file);
            ASSERT_TRUE(results.open(QIODevice::Append));
            results.write(block);
        }
        QString error;
        QString journalError;
        ASSERT_TRUE(appendRound(file, QStringLiteral("neu"), {1, 0}, &error, &journalError));
        // Both passes must end with the same bytes: the block once, between the old text and the
        // new round.
        EXPECT_EQ(testsupport::readFile(file), "vorher\r\n" + block + "neu\r\n");
        EXPECT_FALSE(QFile::exists(pendingPath(file)));
        const QList<QByteArrayList> lines = journalFields(file);
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0][0], "2026-12-18T09:05:00+01:00");
        EXPECT_EQ(lines[0][2], "8");
        EXPECT_EQ(lines[0][3].toLongLong(), block.size());
        // The new round starts after the 8 old bytes and the kept block, also when that block was
        // already there and was only found.
        EXPECT_EQ(lines[1][2].toLongLong(), 8 + block.size());
    }
}

} // namespace
