// SPDX-License-Identifier: EUPL-1.2
// The round without a window: linked without Qt Gui or Widgets, run under a QCoreApplication.
#include "questiondb.h"
#include "quiz/model/OffThread.h"
#include "quiz/model/QuizModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <deque>
#include <gtest/gtest.h>
#include <latch>
#include <memory>
#include <stdexcept>
#include <thread>

using namespace wortava;
using namespace wortava::quiz;
using store::QuestionTable;
using testsupport::row;

namespace {

// Plays whole rounds on the QuizModel without a window. The fixture writes a question database,
// scripts the random draws and takes the screen's part: its click() answers, closes the prompts
// and runs the save until the model asks for nothing more. Most round tests are repeated for the
// three tables, because captions, file names, answer placement and the handling of a failed save
// differ between them. The last two tests check the threads a save can run on, and main() supplies
// the application object whose events they need.
const QString kRight = QStringLiteral("Richtig!");
const QString kAgain = QStringLiteral("Der Test ist beendet. Willst du noch einmal?");

std::vector<testsupport::Row> threeRows() {
    return {row("Frage A", "falschA", "richtigA", "a"), row("Frage B", "falschB", "richtigB", "b"),
            row("Frage C", "falschC", "richtigC", "c")};
}

// A file that cannot be opened reads as empty, so a missing results file shows up as a failed
// comparison.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class QuizModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(program.isValid() && work.isValid() && data.isValid());
        // Rounds kept for later go below this folder, so it is set before any model exists.
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        QDir(program.path()).mkpath(QStringLiteral("auswertung"));
    }

    // A round over `table` holding `rows` (the other tables empty), opened and started for "Gast".
    std::unique_ptr<QuizModel> startRound(QuestionTable table, const std::vector<testsupport::Row>& rows) {
        // The rows go in the order grammar, spelling, tenses; only the table under test gets any,
        // so a model reading the wrong table would find no question.
        testsupport::makeQuestionDb(
            work.path(), table == QuestionTable::Grammatik ? rows : std::vector<testsupport::Row>{},
            table == QuestionTable::Rechtschreibung ? rows : std::vector<testsupport::Row>{},
            table == QuestionTable::Zeiten ? rows : std::vector<testsupport::Row>{});
        // Both functions hold the fixture's `this`, so the model must not outlive the test.
        auto m = std::make_unique<QuizModel>(roundRules(table), RoundDraws{[this] { ++seeds; },
                                                                           [this] {
                                                                               // With no draw prepared the answer is 0, which picks
                                                                               // the first record; a test fills `draws` only where
                                                                               // it needs something else.
                                                                               if (draws.empty())
                                                                                   return 0.0f;
                                                                               const float r = draws.front();
                                                                               draws.pop_front();
                                                                               return r;
                                                                           }});
        m->setProgramFolder(program.path());
        m->open(QDir(work.path()).filePath(QStringLiteral("db1.mdb")));
        m->start(QStringLiteral("Gast"));
        return m;
    }

    // Clicks `index`, then closes every prompt (Yes to playing again when `again`) and runs every
    // save in place, as the screen does; returns the prompts' texts.
    std::vector<QString> click(QuizModel& m, int index, bool again = true) {
        std::vector<QString> prompts;
        m.answer(index);
        for (;;) {
            if (m.next() == QuizModel::Next::Prompt) {
                prompts.push_back(m.prompt().text);
                // Only the question about playing again has a yes and a no; every other prompt is
                // simply confirmed.
                m.reply(m.prompt().yesNo ? again : true);
            } else if (m.next() == QuizModel::Next::Save) {
                EXPECT_FALSE(m.answersEnabled()) << "no answer while the round is stored";
                // The job does the storing and its result goes back through saved(), which may
                // raise the next prompt, so the loop goes round again. The screen can run the same
                // job on another thread.
                m.saved(m.saveJob()({}));
            } else {
                return prompts;
            }
        }
    }

    QTemporaryDir program, work, data;
    std::deque<float> draws;
    // Counts how often the model asked for a new seed.
    int seeds = 0;
};

struct RoundCase {
    QuestionTable table;
    // The first word of the caption when the quiz opens, after an answer and on a replay. For the
    // tenses these are three different words: "Zeitformen", "Zeiten" and "Zeitenformen".
    const char* load;
    const char* answer;
    const char* replay;
    const char* file;
};

class EveryRound : public QuizModelTest, public ::testing::WithParamInterface<RoundCase> {};

TEST_P(EveryRound, NineteenAnswersStoreTheRoundThenAReplayAndNoLeave) {
    const RoundCase c = GetParam();
    const std::unique_ptr<QuizModel> m = startRound(c.table, threeRows());
    EXPECT_EQ(m->caption(), QString::fromUtf8(c.load) + " Frage 1");
    EXPECT_EQ(m->question(), QStringLiteral("Frage A"));
    EXPECT_EQ(m->ResultsPath, QDir(program.path()).filePath(QStringLiteral("auswertung/") + c.file));
    // The random source is seeded once for the opening, not again for each question.
    EXPECT_EQ(seeds, 1);
    // All draws 0: record 1 every time, and its captions placed by the rule for r = 0.
    const bool wrongLeft = store::wrongAnswerLeft(m->rules().placement, 0.0f);
    EXPECT_EQ(m->answerCaption(0), wrongLeft ? QStringLiteral("falschA") : QStringLiteral("richtigA"));

    // Builds the expected file next to the clicks. Every draw is 0, so the left button carries the
    // same answer all 19 times, and the verdict is all right or all wrong depending on the table's
    // rule.
    QString expected = EvaluationLog::header();
    for (int n = 1; n <= 19; ++n) {
        const std::vector<QString> prompts = click(*m, 0);
        expected += EvaluationLog::answerLine(
            QStringLiteral("Frage A"), QStringLiteral("richtigA"),
            wrongLeft ? QStringLiteral("falschA") : QStringLiteral("richtigA"), !wrongLeft,
            static_cast<std::int16_t>(n), m->rules().blankBeforeWrongNumber);
        // The 19th answer brings a second prompt, the offer to play again. A save that succeeds
        // shows nothing.
        ASSERT_EQ(prompts.size(), n < 19 ? 1u : 2u) << n;
        EXPECT_EQ(prompts.front() == kRight, !wrongLeft);
        if (n < 19)
            EXPECT_EQ(m->caption(), QString::fromUtf8(c.answer) + " Frage " + QString::number(n + 1));
        else
            EXPECT_EQ(prompts.back(), kAgain);
    }
    // All the text here is ASCII, so Latin-1 gives the same bytes as the file's own encoding.
    EXPECT_EQ(readAll(m->ResultsPath), expected.toLatin1() + "\r\n");
    EXPECT_TRUE(m->logText().isEmpty()) << "a stored round leaves an empty log";
    EXPECT_EQ(m->caption(), QString::fromUtf8(c.replay) + " Frage 1");
    EXPECT_EQ(m->QuestionCounter, 1);
    EXPECT_TRUE(m->answersEnabled());

    // The replay ends with "no", so the model asks to leave instead of starting a third round.
    for (int n = 1; n <= 19; ++n)
        click(*m, 1, false);
    EXPECT_EQ(m->next(), QuizModel::Next::Leave);
    EXPECT_FALSE(m->answersEnabled());
    // Two rounds of 19 answers, so the second was added to the file and did not replace the first.
    EXPECT_EQ(readAll(m->ResultsPath).count("RICHTIG") + readAll(m->ResultsPath).count("FALSCH"), 38);
    EXPECT_FALSE(m->takeUnsaved()) << "nothing is left to keep";
}

INSTANTIATE_TEST_SUITE_P(Model, EveryRound,
                         ::testing::Values(RoundCase{QuestionTable::Rechtschreibung, "Rechtschreibung",
                                                     "Rechtschreibung", "Rechtschreibung",
                                                     "Gast_rechtschreibung.txt"},
                                           RoundCase{QuestionTable::Grammatik, "Grammatik", "Grammatik",
                                                     "Grammatik", "Gast_Grammatik.txt"},
                                           RoundCase{QuestionTable::Zeiten, "Zeitformen", "Zeiten",
                                                     "Zeitenformen", "Gast_zeitformen.txt"}));

class FailedWrite : public QuizModelTest, public ::testing::WithParamInterface<QuestionTable> {};

TEST_P(FailedWrite, KeepsTheRoundOrEndsItAsTheScreenDoes) {
    const std::unique_ptr<QuizModel> m = startRound(GetParam(), threeRows());
    // A folder in the results file's place: the append is refused.
    ASSERT_TRUE(QDir().mkpath(m->ResultsPath));
    // Overwritten by each click, so after the loop it holds the prompts of the 19th answer, where
    // the save fails.
    std::vector<QString> last;
    for (int n = 1; n <= 19; ++n)
        last = click(*m, 0);
    // Of the three quizzes only spelling has pictures, so this flag picks out its different
    // ending.
    if (m->rules().hasPictures) {
        // Spelling says nothing: the round stays ended with the log kept, only the way back left.
        EXPECT_EQ(last.size(), 1u) << "the verdict only";
        EXPECT_EQ(m->QuestionCounter, 21);
        EXPECT_FALSE(m->answersEnabled());
        // Two line breaks lie between the header and the first answer and one before each of the
        // other 18. None follows the last, unlike the kept log of the other quizzes below.
        EXPECT_EQ(m->logText().count(QStringLiteral("\r\n")), 20);
        const std::vector<PictureWanted> pictures = m->takePictures();
        ASSERT_FALSE(pictures.empty());
        EXPECT_TRUE(pictures.back().placeholder);
        EXPECT_TRUE(click(*m, 0).empty()) << "a disabled answer is not taken";
        // Here the log stays readable but is not offered for keeping, unlike in the other two
        // quizzes.
        EXPECT_FALSE(m->takeUnsaved());
        return;
    }
    // The verdict, the failed save and the offer to play again, in this order.
    ASSERT_EQ(last.size(), 3u);
    EXPECT_TRUE(last[1].startsWith(QStringLiteral("Deine Ergebnisse konnten leider nicht gespeichert werden. "
                                                  "Das Programm hebt sie für dich auf")))
        << last[1].toStdString();
    EXPECT_EQ(last[2], kAgain);
    EXPECT_TRUE(m->logText().endsWith(QStringLiteral("Frage 19\r\n"))) << "kept, to go with the next round";
    // Hands the round over as a job and writes nothing yet, so the caller decides when and on
    // which thread it runs. A second call gives an empty function, so the round cannot be kept
    // twice.
    const std::function<void()> keep = m->takeUnsaved();
    ASSERT_TRUE(keep);
    EXPECT_FALSE(m->takeUnsaved()) << "kept once";
    keep();
    const QByteArray pending = readAll(pendingPath(m->ResultsPath));
    EXPECT_TRUE(pending.contains("Runde\t")) << pending.constData();
    // Exactly the finished round: the replay that followed has no answers yet.
    EXPECT_EQ(pending.count("FALSCH") + pending.count("RICHTIG"), 19);
}

INSTANTIATE_TEST_SUITE_P(Model, FailedWrite,
                         ::testing::Values(QuestionTable::Rechtschreibung, QuestionTable::Grammatik,
                                           QuestionTable::Zeiten));

TEST_F(QuizModelTest, ACaptionThatCouldNotBeUpdatedIsJudgedAsShown) {
    std::vector<testsupport::Row> rows = {row("Frage A", "falschA", "richtigA", "a"),
                                          row("Frage B", "falschB", "richtigB", "b")};
    // A null in the second record, so that updating the captions stops halfway when this record
    // comes up.
    rows[1].falsch.reset();
    const std::unique_ptr<QuizModel> m = startRound(QuestionTable::Rechtschreibung, rows);
    // Makes sure of the starting position: the right answer of record 1 is on button 1, the one
    // whose caption will go stale.
    ASSERT_TRUE(store::wrongAnswerLeft(m->rules().placement, 0.0f));
    ASSERT_EQ(m->answerCaption(1), QStringLiteral("richtigA"));
    // Empties the list of pictures wanted while opening, so the two counted below belong to record
    // 2.
    m->takePictures();
    draws = {0.9f, 0.9f}; // record 2, its correct answer left: the null wrong answer then fails
    click(*m, 0);
    EXPECT_EQ(m->question(), QStringLiteral("Frage B"));
    EXPECT_EQ(m->answerCaption(0), QStringLiteral("richtigB"));
    EXPECT_EQ(m->answerCaption(1), QStringLiteral("richtigA")) << "keeps the caption it showed";
    const std::vector<PictureWanted> pictures = m->takePictures();
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_TRUE(pictures[0].placeholder) << "the failed record shows the placeholder first";
    EXPECT_TRUE(pictures[1].path.endsWith(QStringLiteral("bilder/b.wmf")));
    EXPECT_EQ(m->PictureName, QStringLiteral("b"));

    // Button 1 would hold the wrong answer of record 2 but still reads "richtigA". The verdict and
    // the log both have to use the text the pupil saw.
    const std::vector<QString> prompts = click(*m, 1);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0], kRight) << "\"richtigA\" is not the answer to Frage B";
    // Spelling writes the number of a wrong answer without a blank before it, hence "Frage2".
    EXPECT_TRUE(m->logText().endsWith(QStringLiteral("Frage B - richtigB - richtigA -  FALSCH  - Frage2")))
        << m->logText().toStdString();
}

struct ClampCase {
    QuestionTable table;
    // True starts one step behind the last record, false one step before the first.
    bool fromAfterLast;
    const char* expectedQuestion;
};

class Clamp : public QuizModelTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(Clamp, ACursorOffTheRecordsIsPutBack) {
    const ClampCase c = GetParam();
    const std::unique_ptr<QuizModel> m = startRound(c.table, threeRows());
    // The last draw decides the captions: the outer record step draws after the nested one.
    store::RecordCursor& cursor = m->cursor();
    if (c.fromAfterLast) {
        cursor.moveLast();
        cursor.moveNext();
    } else {
        cursor.setAbsolutePosition(1);
        cursor.movePrevious();
    }
    // Two different draws show which one counts: if the nested step's 0.9 decided, the captions
    // could be the other way round.
    draws = {0.9f, 0.1f};
    m->showCurrentRecord();
    EXPECT_EQ(m->question(), QString::fromUtf8(c.expectedQuestion));
    const bool wrongLeft = store::wrongAnswerLeft(m->rules().placement, 0.1f);
    // "Frage C" gives "C", so the left caption must be "falschC" or "richtigC": it belongs to the
    // record the cursor was put back to.
    const QString letter = QString::fromUtf8(c.expectedQuestion).right(1);
    EXPECT_EQ(m->answerCaption(0), (wrongLeft ? "falsch" : "richtig") + letter);
    // Both draws are used up, so the record was shown once inside the other step and once by that
    // step itself.
    EXPECT_TRUE(draws.empty());
}

// Grammar goes to its first record from either side, the other two to their last, even when the
// cursor stood before the first.
INSTANTIATE_TEST_SUITE_P(Model, Clamp,
                         ::testing::Values(ClampCase{QuestionTable::Rechtschreibung, true, "Frage C"},
                                           ClampCase{QuestionTable::Rechtschreibung, false, "Frage C"},
                                           ClampCase{QuestionTable::Grammatik, true, "Frage A"},
                                           ClampCase{QuestionTable::Grammatik, false, "Frage A"},
                                           ClampCase{QuestionTable::Zeiten, true, "Frage C"},
                                           ClampCase{QuestionTable::Zeiten, false, "Frage C"}));

TEST(OffThread, TheCallingThreadHandlesItsEventsWhileTheStepRuns) {
    const std::thread::id caller = std::this_thread::get_id();
    std::latch released(1);
    // Only a calling thread that goes on with its events releases the step.
    QTimer::singleShot(0, [&] { released.count_down(); });
    std::thread::id stepOn;
    std::thread::id postedOn;
    // The step blocks on the latch, which only the timer on the calling thread releases. If run()
    // waited without handling events, neither side could go on, and the test would hang instead of
    // failing.
    OffThread::run([&](const OffThread::Post& post) {
        stepOn = std::this_thread::get_id();
        released.wait();
        post([&] { postedOn = std::this_thread::get_id(); });
    });
    EXPECT_NE(stepOn, caller);
    EXPECT_EQ(postedOn, caller) << "posted work runs on the calling thread before run() returns";
    // An exception from the step is carried over to the calling thread, so a caller can catch it
    // as if the step had run in place.
    EXPECT_THROW(OffThread::run([](const OffThread::Post&) { throw std::runtime_error("voll"); }),
                 std::runtime_error);
}

TEST(OffThread, ADetachedStepOutlivesItsCallerAndIsWaitedFor) {
    std::latch go(1);
    std::atomic<bool> done{false};
    // The step refers to locals of this test, which is allowed only because waitForDetached()
    // comes before they go out of scope.
    OffThread::detach([&] {
        go.wait();
        done = true;
    });
    EXPECT_FALSE(done) << "returned before the step could end";
    // Has to come before the wait: the step cannot end until the latch opens, so the other order
    // would block for ever.
    go.count_down();
    OffThread::waitForDetached();
    EXPECT_TRUE(done);
}

} // namespace

int main(int argc, char** argv) {
    // Timers and posted events need an application object, and it has to live until the last test
    // has run. The core class is enough, as no test here opens a window.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
