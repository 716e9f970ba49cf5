// SPDX-License-Identifier: EUPL-1.2
#include "shell/ConversionProgress.h"
#include "store/JetConversion.h"
#include "testsupport.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace wortava;

namespace {

// Stands in for the menu: counts how often it is painted.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// Finds the window from outside by its object name. A hidden one counts as absent, so null means
// that the user sees no progress window.
QWidget* progressWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmUmwandlung") && w->isVisible())
            return w;
    return nullptr;
}

// Collected while the converter runs, because the window is gone again by the time convert()
// returns. An empty text means that it was never seen.
struct Seen {
    QString text;
    bool busyBar = false;
    int paintsWhileWaiting = 0;
};

class ConversionProgressTest : public ::testing::Test {
protected:
    // The menu is shown and its first events handled here, so that its opening paints are not
    // taken for paints during the conversion.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        menu.resize(200, 100);
        menu.show();
        QCoreApplication::processEvents();
    }

    // A converter that takes `seconds` and then fails, as a damaged file would.
    QString slowConverter(const char* seconds) {
        const QString path = dir.filePath(QStringLiteral("convert.sh"));
        testsupport::writeFile(path, QByteArray("#!/bin/sh\nsleep ") + seconds + "\nexit 4\n");
        // The file is written without the right to execute, which starting it as a program needs.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        return path;
    }

    // Runs the converter as the program does, looking at the screen while it runs.
    Seen convert(const QString& converter) {
        Seen seen;
        QTimer look;
        look.setInterval(100);
        QObject::connect(&look, &QTimer::timeout, [&] {
            // Asks for a repaint at each look. The count rises only if events are handled while
            // runConverter waits, which is what the progress hook is there for.
            menu.update();
            seen.paintsWhileWaiting = menu.paints;
            if (QWidget* w = progressWindow()) {
                seen.text = w->findChild<QLabel*>()->text();
                const auto* bar = w->findChild<QProgressBar*>();
                // A range from 0 to 0 is Qt's way to show a bar that is busy without a known end.
                seen.busyBar = bar && bar->minimum() == 0 && bar->maximum() == 0;
            }
        });
        look.start();
        const int before = menu.paints;
        const store::ConverterRun run =
            store::runConverter(converter, dir.filePath(QStringLiteral("db1.mdb")),
                                dir.filePath(QStringLiteral("out.mdb")), 20000, progress);
        EXPECT_TRUE(run.started);
        // The script's own exit code, so it ran to its end within the 20 seconds.
        EXPECT_EQ(run.exitCode, 4);
        // If the timer never fired, this gives zero or less, and the test that expects paints
        // fails.
        seen.paintsWhileWaiting -= before;
        // Windows given to deleteLater() are destroyed now, before a test looks for what is left.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return seen;
    }

    QTemporaryDir dir;
    PaintCounter menu;
    const store::ConverterWaitHook progress = conversionProgress();
};

TEST_F(ConversionProgressTest, ASlowConversionShowsWhatIsConvertedAndTheMenuKeepsPainting) {
    const Seen seen = convert(slowConverter("1.5"));
    EXPECT_TRUE(seen.text.startsWith(QStringLiteral("Die Fragen werden vorbereitet.")))
        << seen.text.toStdString();
    EXPECT_TRUE(seen.text.contains(QStringLiteral("Für die Lehrkraft: Die alte Access-Datei „db1.mdb“")));
    EXPECT_TRUE(seen.text.contains(QStringLiteral("umgewandelt")));
    EXPECT_TRUE(seen.busyBar);
    // In 1.5 seconds the timer can look about 15 times; three paints are enough even on a loaded
    // machine.
    EXPECT_GE(seen.paintsWhileWaiting, 3);
    EXPECT_EQ(progressWindow(), nullptr) << "gone once the conversion has ended";
}

TEST_F(ConversionProgressTest, AQuickConversionShowsNoWindow) {
    // A window shown only for a moment may slip between two looks, 100 ms apart.
    const Seen seen = convert(slowConverter("0.1"));
    EXPECT_TRUE(seen.text.isEmpty());
    EXPECT_EQ(progressWindow(), nullptr);
}

} // namespace
