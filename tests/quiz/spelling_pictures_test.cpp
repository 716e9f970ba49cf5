// SPDX-License-Identifier: EUPL-1.2
#include "quiz_fixture.h"

#include "PictureLatch.h"
#include "Quarters.h"
#include "platform/Controls.h"
#include "platform/pictures/PictureRequest.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <sys/stat.h>

using namespace wortava;
using namespace wortava::quiz;
using quiztest::QuizFixture;
using testsupport::row;

namespace {

// Three clearly different colours, so that a single pixel tells whether the picture, the
// placeholder or the held drawing is on screen.
const QColor kPicture(200, 30, 30);
const QColor kPlaceholder(30, 30, 200);
const QColor kSlow(30, 160, 30);

// The test's held pictures, when it holds any.
PictureLatch* g_latch = nullptr;

// Lets the picture workers finish and their results arrive, as the event loop would between two clicks.
// Drawings the test holds stay held.
void settlePictures() {
    QElapsedTimer timer;
    timer.start();
    // Each pass handles events for up to 10 ms, until no request is pending or 20 seconds are
    // over. A request whose picture is held leaves this loop only through its deadline or by being
    // given up.
    while (pictures::PictureRequest::pendingCount() > 0 && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // A held drawing keeps its worker busy, so waiting for the workers would use up the full 20
    // seconds. Without one, the wait makes sure that even results nobody wants any more have been
    // produced.
    if (!g_latch || g_latch->held() == 0)
        pictures::PictureRequest::waitForWorkers(std::chrono::seconds(20));
    // One more pass for whatever the workers queued while they finished.
    QCoreApplication::processEvents();
}

// Fills the picture folder with good, broken and forbidden files before each test; the tests then
// write a question table that names them. What the box shows is judged by single pixels, after
// settlePictures() has let the requests come to an end.
class SpellingFixture : public QuizFixture {
protected:
    void SetUp() override {
        QuizFixture::SetUp();
        // Pictures are not timed here, however loaded the machine; the tests of deadlines set their own.
        context.pictureDeadline = std::chrono::seconds(60);
        // Pictures as Qt writes them: the loader reads by content, so a PNG named .wmf serves.
        QImage big(400, 400, QImage::Format_RGB32);
        // Larger than the 193 x 233 box both ways, so it has to be shrunk; the 20 x 10 picture
        // below fits as it is.
        big.fill(kPicture);
        big.save(bilder("hund.wmf"), "PNG");
        QImage small(20, 10, QImage::Format_RGB32);
        small.fill(kPicture);
        small.save(bilder("maus.wmf"), "PNG");
        QImage placeholder(30, 30, QImage::Format_RGB32);
        placeholder.fill(kPlaceholder);
        // The picture the quiz falls back to when a question's own cannot be shown.
        placeholder.save(bilder("unbenannt.bmp"), "BMP");
        testsupport::writeFile(bilder("kaputt.wmf"), "not a picture at all");
        // A drawable SVG beside the broken metafile: it must not be taken instead.
        testsupport::writeFile(bilder("kaputt.svg"), svgOf(kPicture));
        // Pictures a name with folder parts would reach; the program must not show them.
        big.save(QDir(programDir.path()).filePath("geheim.wmf"), "PNG");
        QDir(programDir.path()).mkpath("bilder/unter");
        big.save(bilder("unter/hund.wmf"), "PNG");
        // A backslash is an ordinary character in a Unix file name, so this file really lies in
        // the picture folder under that odd name.
        big.save(bilder("..\\geheim.wmf"), "PNG");
        // The name ".." with ".wmf" after it, so that a lookup for ".." would find a drawable
        // file.
        big.save(bilder("...wmf"), "PNG");
        // Opening a FIFO for reading normally blocks until someone opens it for writing, which
        // nobody does here. A loader that simply opened it would hang.
        ASSERT_EQ(mkfifo(QFile::encodeName(bilder("fifo.wmf")).constData(), 0600), 0);
        // Drawn only when the test releases it (holdSlowPicture).
        testsupport::writeFile(bilder("langsam.wmf"), svgOf(kSlow));
    }
    // The order matters: the latch is released first so that held workers can finish, then they
    // are waited for, and only then is the latch destroyed, when no drawing can still be using it.
    // g_latch is cleared before its object goes.
    void TearDown() override {
        if (latch)
            latch->release();
        settlePictures();
        g_latch = nullptr;
        latch.reset();
        // Puts back the deadline that SetUp or the test itself changed.
        context.pictureDeadline = pictures::PictureRequest::kDefaultDeadline;
        QuizFixture::TearDown();
    }
    // "langsam" is drawn only when the test releases it.
    void holdSlowPicture(bool stopsOnCancel) {
        // With stopsOnCancel false a drawing goes on occupying its worker after its request was
        // given up, until release().
        latch = std::make_unique<PictureLatch>(QStringLiteral("langsam"), kSlow, stopsOnCancel);
        g_latch = latch.get();
    }
    std::unique_ptr<PictureLatch> latch;
    // The picture is 50 x 40, so the point (5, 5) lies inside it. QColor::name() gives the
    // "#rrggbb" form SVG expects.
    static QByteArray svgOf(const QColor& color) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"50\" height=\"40\"><rect width=\"50\" "
               "height=\"40\" fill=\"" +
               color.name().toLatin1() + "\"/></svg>";
    }
    QString bilder(const QString& name) const { return QDir(programDir.path()).filePath("bilder/" + name); }

    // What the box shows at a point, as drawn on screen once the pictures asked for have come.
    static QColor shown(PictureBox* box, QPoint at) {
        // Settling comes first because the click or the opening that asked for the picture returns
        // before it is drawn.
        settlePictures();
        return box->grab().toImage().pixelColor(at);
    }
    // The point (5, 5) lies inside even the smallest picture of the fixture, 20 x 10, so one check
    // serves for all of them.
    static bool showsPlaceholder(PictureBox* box) { return shown(box, {5, 5}) == kPlaceholder; }
    static bool showsPicture(PictureBox* box) { return shown(box, {5, 5}) == kPicture; }
};

TEST_F(SpellingFixture, PicturesFitTheBoxOrKeepTheirSizeOnTheBoxColour) {
    // The first list fills the grammar table and stays empty; the spelling questions are in the
    // second.
    testsupport::makeQuestionDb(workDir.path(), {},
                                {row("q1", "a", "b", "hund"), row("q2", "c", "d", "maus")});
    QuizScreen* quiz = openQuiz(ScreenId::Rechtschr);
    ASSERT_NE(quiz, nullptr);
    PictureBox* box = quiz->Picture1;
    EXPECT_EQ(box->size(), QSize(193, 233));
    EXPECT_EQ(quiz->round().PictureName, QStringLiteral("hund"));
    // 400 x 400 shrinks by 193 / 400 to 193 x 193, so (192, 192) is its last pixel. The next
    // check, at y = 200, lies below it.
    EXPECT_EQ(shown(box, {192, 192}), kPicture) << "a larger picture fits the box whole";
    EXPECT_EQ(shown(box, {100, 200}), box->background()) << "and keeps its aspect";
    draws->push(0.9f); // floor(0.9 * 2 + 1) = 2
    quiz->cmdantwort[0]->click();
    EXPECT_EQ(quiz->round().PictureName, QStringLiteral("maus"));
    EXPECT_EQ(shown(box, {5, 5}), kPicture);
    // Only 20 x 10 pixels are covered, and nothing of the larger picture shown before may remain.
    EXPECT_EQ(shown(box, {100, 100}), box->background()) << "a smaller picture leaves the box colour";
    EXPECT_EQ(box->background(), systemColor(SystemColor::InfoBackground));
}

// Compares the whole box with a drawing of the same quarters made by the test, so a wrong scale,
// position or cut shows up, not just a wrong colour at one point.
TEST_F(SpellingFixture, ALargePictureShowsWholeAndALargeMetafileItsTopLeftCorner) {
    testsupport::writeLargePictures(QDir(bilder(QString())));
    testsupport::makeQuestionDb(
        workDir.path(), {},
        {row("q1", "a", "b", "scheune"), row("q2", "c", "d", "pferd"), row("q3", "e", "f", "karte")});
    QuizScreen* quiz = openQuiz(ScreenId::Rechtschr);
    ASSERT_NE(quiz, nullptr);
    PictureBox* box = quiz->Picture1;
    struct Case {
        const char* name;
        QRectF quarters; // where the box shows the picture's quarters
    };
    // The smaller of the two ratios decides: "scheune" fills the box's width of 193 and "pferd"
    // its height of 233. "karte" is not shrunk, so only its part within 193 x 233 is seen.
    const Case cases[] = {
        {"scheune", QRectF(0, 0, 193, 144.75)}, // shrunk by 193 / 1600
        {"pferd", QRectF(0, 0, 186.4, 233)},    // by 233 / 1000
        {"karte", QRectF(0, 0, 400, 300)},      // at its size, cut at the box
    };
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        ASSERT_EQ(quiz->round().PictureName, QString::fromLatin1(c.name));
        settlePictures();
        const QImage grabbed = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Made in device pixels with the same ratio as the grabbed image, so that both have equal
        // size on a scaled display while the painter still works in box coordinates.
        QImage expected(box->size() * grabbed.devicePixelRatio(), QImage::Format_RGB32);
        expected.setDevicePixelRatio(grabbed.devicePixelRatio());
        expected.fill(box->background());
        {
            // The painter lives in its own block because it must have ended before the image is
            // read.
            QPainter painter(&expected);
            // Cuts the 400 x 300 rectangle of "karte" at the box's edge, as the screen does.
            painter.setClipRect(box->rect());
            testsupport::drawQuarters(painter, c.quarters);
        }
        EXPECT_LT(testsupport::meanDifference(grabbed, expected), 2.0);
        // For i = 0 the draw is 0.5, and floor(0.5 * 3 + 1) = 2; for i = 1 it is 2.5 / 3, which
        // gives record 3.
        draws->push((i + 1.5f) / 3); // record i + 2
        quiz->cmdantwort[0]->click();
    }
}

TEST_F(SpellingFixture, WithoutAMetafileAnSvgPngOrJpegIsShown) {
    testsupport::writeFile(bilder("katze.svg"), svgOf(kPicture));
    QImage photo(60, 50, QImage::Format_RGB32);
    photo.fill(kPicture);
    QImage seeThrough = photo.convertToFormat(QImage::Format_ARGB32);
    // Makes the right half, x from 30 to 59, fully transparent; the left half keeps its colour for
    // the check at (5, 5).
    for (int y = 0; y < 50; ++y)
        for (int x = 30; x < 60; ++x)
            seeThrough.setPixelColor(x, y, Qt::transparent);
    seeThrough.save(bilder("fisch.png"), "PNG");
    photo.save(bilder("vogel.jpg"), "JPEG", 100);
    photo.save(bilder("igel.jpeg"), "JPEG", 100);
    testsupport::makeQuestionDb(workDir.path(), {},
                                {row("q1", "a", "b", "katze"), row("q2", "c", "d", "fisch"),
                                 row("q3", "e", "f", "vogel"), row("q4", "g", "h", "igel")});
    QuizScreen* quiz = openQuiz(ScreenId::Rechtschr);
    ASSERT_NE(quiz, nullptr);
    // JPEG does not keep colours exactly, so the three channel differences may add up to 11.
    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <
               12;
    };
    // "next" is also the number of the record on screen. From record 1 the draw is 1.5 / 4 =
    // 0.375, and floor(0.375 * 4 + 1) = 2.
    for (int next = 1; next <= 4; ++next) {
        SCOPED_TRACE(quiz->round().PictureName.toStdString());
        EXPECT_TRUE(near(shown(quiz->Picture1, {5, 5}), kPicture));
        // All four pictures are at most 60 x 50, so this point is free unless one was enlarged.
        EXPECT_EQ(shown(quiz->Picture1, {100, 100}), quiz->Picture1->background()) << "drawn at its own size";
        if (quiz->round().PictureName == QLatin1String("fisch")) {
            EXPECT_EQ(shown(quiz->Picture1, {45, 5}), quiz->Picture1->background())
                << "transparent: the box's colour";
        }
        if (next == 4)
            break;
        draws->push((next + 0.5f) / 4); // record next + 1
        quiz->cmdantwort[0]->click();
    }
    // Makes sure that the loop went through to the fourth record and did not check one picture
    // several times.
    EXPECT_EQ(quiz->round().PictureName, QStringLiteral("igel"));
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. An unset "bild" stands for a null in the table, as opposed to an empty text.
struct FailureCase {
    const char* name;
    std::optional<QString> bild;
};

class PictureFailures : public SpellingFixture, public ::testing::WithParamInterface<FailureCase> {};

// The first question has a loadable picture, so the placeholder seen on the second cannot be left
// over from before. Going back afterwards shows that one failure does not spoil later pictures.
TEST_P(PictureFailures, ThePlaceholderStandsInAndTheRoundGoesOn) {
    testsupport::makeQuestionDb(
        workDir.path(), {},
        {row("q1", "a", "b", "hund"),
         testsupport::Row{testsupport::txt("q2"), testsupport::txt("c"), testsupport::txt("d"),
                          testsupport::txt("mittel"), GetParam().bild}});
    QuizScreen* quiz = openQuiz(ScreenId::Rechtschr);
    ASSERT_NE(quiz, nullptr);
    EXPECT_TRUE(showsPicture(quiz->Picture1));
    draws->push(0.9f); // the second record
    boxes.clear();
    quiz->cmdantwort[1]->click();
    EXPECT_TRUE(showsPlaceholder(quiz->Picture1));
    EXPECT_EQ(boxes.shown().size(), 1u) << "the verdict, and no message about the picture";
    EXPECT_EQ(quiz->questionBox->text(), QStringLiteral("q2"));
    EXPECT_EQ(quiz->round().QuestionCounter, 2);
    EXPECT_EQ(quiz->windowTitle(), QStringLiteral("Rechtschreibung Frage 2"));
    EXPECT_TRUE(quiz->lblauswertung->text().endsWith(QStringLiteral(" - Frage 1")));
    // The next answer goes back to a loadable picture.
    draws->push(0.1f);
    // The draw of 0.1 gives floor(0.1 * 2 + 1) = 1, the record with "hund".
    quiz->cmdantwort[1]->click();
    EXPECT_TRUE(showsPicture(quiz->Picture1));
}

// Several of these names lead to files that SetUp really created, such as "unter/hund" or
// "../geheim". There the placeholder shows that the name was refused, not that the file was
// absent.
INSTANTIATE_TEST_SUITE_P(Spelling, PictureFailures,
                         ::testing::Values(FailureCase{"null", std::nullopt}, FailureCase{"empty", QString()},
                                           FailureCase{"missing", QStringLiteral("gibtsnicht")},
                                           FailureCase{"withExtension", QStringLiteral("hund.wmf")},
                                           FailureCase{"notAPicture", QStringLiteral("kaputt")},
                                           FailureCase{"fifo", QStringLiteral("fifo")},
                                           FailureCase{"parentFolder", QStringLiteral("../geheim")},
                                           FailureCase{"subfolder", QStringLiteral("unter/hund")},
                                           FailureCase{"windowsParent", QStringLiteral("..\\geheim")},
                                           FailureCase{"dotDot", QStringLiteral("..")}),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(SpellingFixture, AnEmptyTableOpensWithThePlaceholderAndAnswersOnlyAdvance) {
    testsupport::makeQuestionDb(workDir.path());
    QuizScreen* quiz = openQuiz(ScreenId::Rechtschr);
    ASSERT_NE(quiz, nullptr);
    EXPECT_TRUE(showsPlaceholder(quiz->Picture1));
    boxes.clear();
    // The counter starts at 1, so 18 answers bring it to 19; the click after the loop is the one
    // that ends the round.
    for (int i = 1; i <= 18; ++i)
        quiz->cmdantwort[0]->click();
    EXPECT_TRUE(boxes.shown().empty()) << "judging fails before the verdict";
    EXPECT_EQ(quiz->round().QuestionCounter, 19);
    EXPECT_EQ(quiz->windowTitle(), QStringLiteral("Rechtschreibung Frage 19"));
    quiz->cmdantwort[0]->click();
    ASSERT_EQ(boxes.shown().size(), 1u) << "the end of the round still comes";
    EXPECT_EQ(boxes.shown()[0].buttons, MessageButtons::YesNo);
}

TEST_F(SpellingFixture, ANullAnswerKeepsTheCaptionsSetBeforeIt) {
    testsupport::makeQuestionDb(workDir.path(), {},
                                {row("q1", "a", "b", "hund"), testsupport::Row{testsupport::txt("q2"),
                                                                               std::nullopt,
                                                                               testsupport::txt("richtig"),
                                                                               {},
                                                                               testsupport::txt("maus")}});
    QuizScreen* quiz = openQuiz(ScreenId::Rechtschr);
    ASSERT_NE(quiz, nullptr);
    // Draws are used up in order: the first picks the record, floor(0.9 * 2 + 1) = 2, and the
    // second places the answers. Swapping or dropping one changes what the other means.
    draws->push(0.9f); // to record 2
    draws->push(0.9f); // placement: correct left first, then the null wrong answer fails
    quiz->cmdantwort[0]->click();
    EXPECT_EQ(quiz->cmdantwort[0]->text(), QStringLiteral("richtig"));
    EXPECT_EQ(quiz->cmdantwort[1]->text(), QStringLiteral("b")) << "the failed caption keeps its old text";
    EXPECT_TRUE(showsPicture(quiz->Picture1)) << "the picture step after the move replaces the placeholder";
    EXPECT_EQ(quiz->round().QuestionCounter, 2);
}

TEST_F(SpellingFixture, AFailedResultsWriteEndsTheRoundWithOnlyTheWayBack) {
    testsupport::makeQuestionDb(workDir.path(), {}, {row("q1", "a", "b", "hund")});
    // Without its folder the results file cannot be created, so the write at the round's end
    // fails. rmdir removes only an empty folder, which it is before the first round.
    QDir(programDir.path()).rmdir(QStringLiteral("auswertung"));
    QuizScreen* quiz = openQuiz(ScreenId::Rechtschr);
    ASSERT_NE(quiz, nullptr);
    boxes.clear();
    for (int i = 0; i < 19; ++i)
        quiz->cmdantwort[0]->click();
    EXPECT_EQ(boxes.shown().size(), 19u) << "verdicts only: no play-again question, no message";
    EXPECT_EQ(quiz->round().QuestionCounter, 21);
    EXPECT_EQ(quiz->windowTitle(), QStringLiteral("Rechtschreibung Frage 20"));
    EXPECT_FALSE(quiz->cmdantwort[0]->isEnabled());
    EXPECT_FALSE(quiz->cmdantwort[1]->isEnabled());
    EXPECT_TRUE(showsPlaceholder(quiz->Picture1));
    EXPECT_EQ(quiz->lblauswertung->text().count(QStringLiteral("\r\n")), 20) << "the log is kept";
    // The answer buttons are disabled by now, so the way back to the menu must still work.
    quiz->cmdback->click();
    EXPECT_NE(context.screens.find(ScreenId::Menu), nullptr);
}

TEST_F(SpellingFixture, WithoutAPlaceholderTheBoxShowsItsBackgroundAndTheRoundGoesOn) {
    QFile::remove(bilder("unbenannt.bmp"));
    testsupport::makeQuestionDb(workDir.path(), {}, {row("q1", "a", "b", "fehlt")});
    QuizScreen* quiz = openQuiz(ScreenId::Rechtschr);
    ASSERT_NE(quiz, nullptr);
    // With neither the picture nor the placeholder on disk, the box has nothing to draw but its
    // own colour.
    EXPECT_EQ(shown(quiz->Picture1, {5, 5}), quiz->Picture1->background());
    for (int i = 0; i < 19; ++i)
        quiz->cmdantwort[0]->click();
    EXPECT_EQ(boxes.shown().back().buttons, MessageButtons::YesNo);
}

// The latch keeps the only picture from being drawn, so each step of the round has to manage
// without it.
TEST_F(SpellingFixture, ASlowPictureNeverHoldsUpTheRound) {
    holdSlowPicture(true);
    // Long enough for the placeholder on a loaded machine; the held picture misses it whatever the speed.
    context.pictureDeadline = std::chrono::milliseconds(500);
    testsupport::makeQuestionDb(workDir.path(), {}, {row("q1", "a", "b", "langsam")});
    QuizScreen* quiz = openQuiz(ScreenId::Rechtschr);
    ASSERT_NE(quiz, nullptr);
    EXPECT_TRUE(quiz->picturePending()) << "the screen opened before its picture was drawn";
    // Settling lets events run until the 500 ms deadline has passed and the request is given up;
    // the check just before it sees the request still pending.
    EXPECT_TRUE(showsPlaceholder(quiz->Picture1)) << "past its deadline the picture counts as unloadable";
    boxes.clear();
    for (int i = 1; i <= 19; ++i) {
        quiz->cmdantwort[0]->click();
        EXPECT_TRUE(quiz->picturePending()) << "answer " << i << " waited for its picture";
        // Each answer shows its verdict, and the 19th also the question whether to play again: 20
        // boxes in the end.
        EXPECT_EQ(boxes.shown().size(), size_t(i + (i == 19 ? 1 : 0)));
    }
    EXPECT_EQ(boxes.shown().back().buttons, MessageButtons::YesNo) << "the round ended";
    EXPECT_EQ(quiz->round().QuestionCounter, 1) << "and started again";
    EXPECT_TRUE(QFile::exists(resultsFile("Gast_rechtschreibung.txt")));
    EXPECT_TRUE(showsPlaceholder(quiz->Picture1));
    latch->release();
    // The latch is open, so settling now waits for the workers too, and a result that still came
    // would be on screen by this check.
    EXPECT_NE(shown(quiz->Picture1, {5, 5}), kSlow) << "no late result shows up once the workers are done";
}

// Given up (here: replaced by the next question) while Qt still draws them, two pictures hold both
// workers; the placeholder for a broken picture and the next question's picture come all the same.
TEST_F(SpellingFixture, TwoStuckPicturesHoldUpNeitherThePlaceholderNorTheNextPicture) {
    holdSlowPicture(false); // as an SVG in Qt's renderer: it cannot be stopped
    testsupport::makeQuestionDb(
        workDir.path(), {},
        {row("q1", "a", "b", "langsam"), row("q2", "c", "d", "kaputt"), row("q3", "e", "f", "hund")});
    QuizScreen* quiz = openQuiz(ScreenId::Rechtschr);
    ASSERT_NE(quiz, nullptr);
    // Waits until a worker really is inside the drawing; otherwise the next click might drop the
    // request before it occupied one.
    ASSERT_TRUE(latch->waitUntilHeld(1));
    // floor(0.1 * 3 + 1) = 1: the same question again, whose new request takes the second worker.
    draws->push(0.1f); // q1 again
    quiz->cmdantwort[0]->click();
    ASSERT_TRUE(latch->waitUntilHeld(2)) << "both workers are stuck";
    // floor(0.5 * 3 + 1) = 2; further down, 0.9 gives floor(3.7) = 3.
    draws->push(0.5f); // to q2, whose picture cannot be drawn
    quiz->cmdantwort[0]->click();
    EXPECT_EQ(quiz->questionBox->text(), QStringLiteral("q2"));
    EXPECT_TRUE(showsPlaceholder(quiz->Picture1));
    draws->push(0.9f); // to q3
    quiz->cmdantwort[0]->click();
    EXPECT_EQ(quiz->questionBox->text(), QStringLiteral("q3"));
    EXPECT_TRUE(showsPicture(quiz->Picture1));
    // Both drawings are still held, so the placeholder and "hund" came without either worker being
    // freed.
    EXPECT_EQ(latch->held(), 2);
}

TEST_F(SpellingFixture, APictureLateForItsQuestionIsNeverShownOnTheNext) {
    holdSlowPicture(false);
    context.pictureDeadline = std::chrono::seconds(60); // late, not past its deadline
    testsupport::makeQuestionDb(workDir.path(), {},
                                {row("q1", "a", "b", "langsam"), row("q2", "c", "d", "hund")});
    QuizScreen* quiz = openQuiz(ScreenId::Rechtschr);
    ASSERT_NE(quiz, nullptr);
    // Checked before anything settles: the request must still be open when the next question
    // replaces it.
    ASSERT_TRUE(quiz->picturePending());
    ASSERT_TRUE(latch->waitUntilHeld(1));
    draws->push(0.9f); // to q2
    quiz->cmdantwort[0]->click();
    EXPECT_EQ(quiz->questionBox->text(), QStringLiteral("q2"));
    EXPECT_TRUE(showsPicture(quiz->Picture1));
    latch->release(); // q1's picture is done now, while q2 shows
    // Settling waits for the released worker, so the late drawing is finished when the pixel is
    // read, and "hund" must still be there.
    EXPECT_TRUE(showsPicture(quiz->Picture1));
    draws->push(0.1f); // back to q1: its picture is asked for afresh and comes in full
    quiz->cmdantwort[0]->click();
    // The latch stays open after release(), so the second drawing of "langsam" goes through
    // without being held.
    EXPECT_EQ(shown(quiz->Picture1, {5, 5}), kSlow);
}

} // namespace
