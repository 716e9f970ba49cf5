// SPDX-License-Identifier: EUPL-1.2
#include "PictureLatch.h"
#include "WmfWriter.h"

#include "platform/pictures/PictureRequest.h"
#include "platform/pictures/PictureSlot.h"
#include "platform/pictures/wmf/Render.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "testsupport.h"

using namespace std::chrono_literals;
using wortava::pictures::PictureOptions;
using wortava::pictures::PictureRequest;
using wortava::pictures::PictureSlot;

namespace {

struct Outcome {
    int calls = 0;
    QImage image;
    QString error;
    bool onRequestingThread = false;
};

void collect(PictureRequest& request, Outcome& out) {
    QObject::connect(&request, &PictureRequest::finished, [&out](const QImage& image, const QString& error) {
        ++out.calls;
        out.image = image;
        out.error = error;
        out.onRequestingThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
}

void runEventsUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class PictureRequests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        WmfWriter w;
        w.placeable(0, 0, 200, 100, 96).solid(Qt::red).rectangle(0, 0, 200, 100);
        testsupport::writeFile(path("bild.wmf"), w.finish());
        QImage bitmap(400, 100, QImage::Format_RGB32);
        bitmap.fill(Qt::blue);
        bitmap.save(path("foto.png"));
        testsupport::writeFile(path("langsam.wmf"), slowPicture(Qt::green));
        testsupport::writeFile(path("gross.svg"),
                               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" "
                               "height=\"800\"><rect width=\"1000\" height=\"800\" fill=\"red\"/></svg>");
    }
    void TearDown() override { EXPECT_TRUE(PictureRequest::waitForWorkers(20s)); }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

TEST_F(PictureRequests, DeliverOnceOnTheRequestingThread) {
    struct Case {
        const char* file;
        PictureOptions options;
        QSize logicalSize; // empty: a failure
    };
    const Case cases[] = {
        {"bild.wmf", {}, {200, 100}},
        {"bild.wmf", {2.0, {}, nullptr, {}, {}}, {200, 100}},
        {"bild.wmf", {1.0, {50, 50}, nullptr, {}, {}}, {50, 25}},
        {"bild.wmf", {1.0, {400, 400}, nullptr, {}, {}}, {200, 100}}, // smaller ones are not enlarged
        {"foto.png", {1.0, {100, 100}, nullptr, {}, {}}, {100, 25}},
        // Of a large SVG only what the box shows is drawn; other pictures come whole.
        {"gross.svg", {1.0, {}, nullptr, {193, 233}, {}}, {193, 233}},
        {"gross.svg", {2.0, {}, nullptr, {193, 233}, {}}, {193, 233}},
        {"gross.svg", {1.0, {}, nullptr, {}, {}}, {1000, 800}},
        {"bild.wmf", {1.0, {}, nullptr, {50, 50}, {}}, {200, 100}},
        // For a box: other pictures fit it at the device's pixels, never enlarged; a metafile comes whole.
        {"foto.png", {2.0, {}, nullptr, {}, {100, 100}}, {100, 25}},
        {"foto.png", {1.0, {}, nullptr, {}, {1000, 1000}}, {400, 100}},
        {"gross.svg", {2.0, {}, nullptr, {}, {100, 100}}, {100, 80}},
        {"bild.wmf", {2.0, {}, nullptr, {}, {50, 50}}, {200, 100}},
        {"fehlt.wmf", {}, {}},
    };
    for (const Case& c : cases) {
        PictureRequest request(path(c.file), c.options, 60s); // not about deadlines
        Outcome out;
        collect(request, out);
        runEventsUntil([&] { return request.isOver(); });
        QCoreApplication::processEvents(); // a second delivery would come now
        EXPECT_EQ(out.calls, 1) << c.file;
        EXPECT_TRUE(out.onRequestingThread) << c.file;
        if (c.logicalSize.isEmpty()) {
            EXPECT_TRUE(out.image.isNull()) << c.file;
            EXPECT_FALSE(out.error.isEmpty()) << c.file;
        } else {
            ASSERT_FALSE(out.image.isNull()) << c.file << ": " << qPrintable(out.error);
            EXPECT_EQ(out.image.deviceIndependentSize().toSize(), c.logicalSize) << c.file;
            EXPECT_EQ(out.image.devicePixelRatio(), c.options.devicePixelRatio) << c.file;
        }
    }
}

TEST_F(PictureRequests, AMissedDeadlineIsAFailureAndNothingComesAfterIt) {
    PictureLatch latch(QStringLiteral("langsam"), Qt::green, true);
    PictureRequest request(path("langsam.wmf"), {}, 20ms);
    Outcome out;
    collect(request, out);
    EXPECT_FALSE(request.waitFor(PictureRequest::kFrameWait));
    runEventsUntil([&] { return request.isOver(); });
    EXPECT_EQ(out.calls, 1);
    EXPECT_TRUE(out.image.isNull());
    EXPECT_EQ(out.error, QStringLiteral("nicht rechtzeitig gezeichnet"));
    latch.release();
    EXPECT_TRUE(PictureRequest::waitForWorkers(20s));
    QCoreApplication::processEvents();
    EXPECT_EQ(out.calls, 1);
}

TEST_F(PictureRequests, AResultThatComesAfterTheDeadlineIsLateHoweverItIsDelivered) {
    PictureLatch latch(QStringLiteral("langsam"), Qt::green, false);
    PictureRequest request(path("langsam.wmf"), {}, 20ms);
    Outcome out;
    collect(request, out);
    ASSERT_TRUE(latch.waitUntilHeld(1));
    // The deadline passes while no event is handled, so its timer has not fired when the picture comes.
    QDeadlineTimer past(20ms);
    while (!past.hasExpired())
        QThread::msleep(1);
    latch.release();
    ASSERT_TRUE(request.waitFor(20s));
    EXPECT_EQ(out.calls, 1);
    EXPECT_TRUE(out.image.isNull());
    EXPECT_EQ(out.error, QStringLiteral("nicht rechtzeitig gezeichnet"));
}

// Drawings that cannot be stopped (an SVG in Qt's renderer) and are past their deadline or cancelled hold
// their workers, but never the pictures asked for after them.
TEST_F(PictureRequests, StuckDrawingsDoNotHoldUpTheNextPictures) {
    PictureLatch latch(QStringLiteral("langsam"), Qt::green, false);
    PictureRequest late(path("langsam.wmf"), {}, 50ms);
    PictureRequest dropped(path("langsam.wmf"), {}, 60s);
    ASSERT_TRUE(latch.waitUntilHeld(2)) << "both workers are busy";
    dropped.cancel();
    runEventsUntil([&] { return late.isOver(); });
    for (const char* file : {"bild.wmf", "foto.png", "bild.wmf"}) {
        PictureRequest next(path(file), {}, 60s);
        Outcome out;
        collect(next, out);
        runEventsUntil([&] { return next.isOver(); });
        EXPECT_FALSE(out.image.isNull()) << file << ": " << qPrintable(out.error);
    }
    EXPECT_EQ(latch.held(), 2) << "still stuck";
}

// The program ends when its last window closes, whatever a picture worker is doing.
TEST(PictureWorkers, AStuckDrawingDoesNotKeepTheProgramAlive) {
    QProcess helper;
    helper.start(QStringLiteral(WORTAVA_STUCK_EXIT_HELPER), {});
    ASSERT_TRUE(helper.waitForStarted());
    // A hang guard only: the helper ends within a second or so.
    const bool ended = helper.waitForFinished(60000);
    if (!ended)
        helper.kill();
    ASSERT_TRUE(ended) << "still running a minute after its window closed";
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 7) << helper.readAllStandardError().toStdString();
    EXPECT_EQ(helper.readAllStandardOutput(), QByteArray("window closed, drawing still stuck\n"));
}

TEST_F(PictureRequests, CancelledOrDeletedRequestsStaySilent) {
    Outcome cancelled, deleted;
    PictureRequest first(path("langsam.wmf"));
    collect(first, cancelled);
    first.cancel();
    EXPECT_TRUE(first.isOver());
    {
        PictureRequest second(path("bild.wmf"));
        collect(second, deleted);
    }
    EXPECT_EQ(PictureRequest::pendingCount(), 0);
    EXPECT_TRUE(PictureRequest::waitForWorkers(20s));
    QCoreApplication::processEvents();
    EXPECT_EQ(cancelled.calls, 0);
    EXPECT_EQ(deleted.calls, 0);
}

struct SlotOutcome {
    int calls = 0;
    QImage image;
    PictureSlot::Shows shows = PictureSlot::Shows::Nothing;
    QString questionError;
};

void collect(PictureSlot& slot, SlotOutcome& out) {
    QObject::connect(&slot, &PictureSlot::shown,
                     [&out](const QImage& image, PictureSlot::Shows shows, const QString& questionError) {
                         ++out.calls;
                         out.image = image;
                         out.shows = shows;
                         out.questionError = questionError;
                     });
}

TEST_F(PictureRequests, ASlotShowsTheQuestionElseThePlaceholderElseNothing) {
    using Shows = PictureSlot::Shows;
    struct Case {
        const char* question; // "": none asked for
        const char* placeholder;
        Shows shows;
        QSize logicalSize;
        bool questionFailed;
    };
    const Case cases[] = {
        {"bild.wmf", "foto.png", Shows::Question, {200, 100}, false},
        {"fehlt.wmf", "foto.png", Shows::Placeholder, {400, 100}, true},
        {"", "foto.png", Shows::Placeholder, {400, 100}, false},
        {"fehlt.wmf", "fehlt.png", Shows::Nothing, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        PictureSlot slot;
        SlotOutcome out;
        collect(slot, out);
        slot.request(*c.question ? path(c.question) : QString(), path(c.placeholder), {}, 60s);
        runEventsUntil([&] { return slot.isOver(); });
        QCoreApplication::processEvents(); // a second one would come now
        EXPECT_EQ(out.calls, 1);
        EXPECT_EQ(out.shows, c.shows);
        EXPECT_EQ(out.image.isNull() ? QSize() : out.image.deviceIndependentSize().toSize(), c.logicalSize);
        EXPECT_EQ(!out.questionError.isEmpty(), c.questionFailed) << qPrintable(out.questionError);
    }
}

TEST_F(PictureRequests, ANewerSlotRequestCancelsTheOlder) {
    PictureLatch latch(QStringLiteral("langsam"), Qt::green, false);
    PictureSlot slot;
    SlotOutcome out;
    collect(slot, out);
    slot.request(path("langsam.wmf"), path("foto.png"), {}, 60s);
    ASSERT_TRUE(latch.waitUntilHeld(1));
    slot.request(path("bild.wmf"), path("foto.png"), {}, 60s);
    runEventsUntil([&] { return slot.isOver(); });
    latch.release();
    EXPECT_TRUE(PictureRequest::waitForWorkers(20s));
    QCoreApplication::processEvents();
    EXPECT_EQ(out.calls, 1);
    EXPECT_EQ(out.shows, PictureSlot::Shows::Question);
    EXPECT_EQ(out.image.pixelColor(5, 5), QColor(Qt::red)) << "the newer picture, not the held one";
}

TEST(WmfRendering, ACancelledRenderStopsWithAReason) {
    std::atomic<bool> cancel{true};
    QString error;
    EXPECT_TRUE(
        wortava::wmf::renderImage(slowPicture(Qt::green), 1.0, Qt::transparent, &error, &cancel).isNull());
    EXPECT_TRUE(error.contains(QStringLiteral("abgebrochen"))) << qPrintable(error);
}

} // namespace
