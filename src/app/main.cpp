// SPDX-License-Identifier: EUPL-1.2
#include "CommandLine.h"
#include "editor/EditorScreen.h"
#include "platform/AppContext.h"
#include "platform/Controls.h"
#include "platform/DisplayPlatform.h"
#include "platform/Fonts.h"
#include "platform/MessageBoxes.h"
#include "platform/Screens.h"
#include "platform/SystemColors.h"
#include "platform/access/AccessSettings.h"
#include "platform/pictures/PictureRequest.h"
#include "platform/random/RandomSource.h"
#include "quiz/QuizScreen.h"
#include "shell/ConversionProgress.h"
#include "shell/MenuScreen.h"
#include "shell/StartScreen.h"
#include "store/QuestionDatabase.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <unistd.h>
#include <utility>

using namespace wortava;

namespace {

// Runs work that the start screen does not need once it has painted for the first time, so the
// pupil sees it sooner.
class AfterFirstPaint final : public QObject {
public:
    explicit AfterFirstPaint(std::function<void()> then)
        : then_(std::move(then)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, qApp, then_);
        }
        return false;
    }

private:
    std::function<void()> then_;
};

// The dialog font of every later screen and message box; the start screen uses other faces.
void installDialogFont() {
    installFontSubstitutes();
    QApplication::setFont(dialogFont());
}

// For the start-up benchmark: WORTAVA_EXIT_AFTER_FIRST_PAINT=1 quits once the work after the first
// paint is done; a larger value is the CLOCK_MONOTONIC time in ns taken before exec, and the program
// prints the milliseconds since then at the first paint and ends at once, so that nothing done after
// it or at exit is counted.
void reportFirstPaint(qint64 start) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%.3f\n", (double(now.tv_sec) * 1e9 + double(now.tv_nsec) - double(start)) / 1e6);
    std::fflush(stdout);
    _exit(0);
}

// --help and --version answer on the terminal, also where there is no display: they are handled
// before the window system is asked for anything. Every other argument goes to Qt as before.
std::optional<int> answerCommandLine(int argc, char** argv) {
    bool asked = false;
    for (int i = 1; i < argc; ++i)
        asked =
            asked || !qstrcmp(argv[i], "--help") || !qstrcmp(argv[i], "-h") || !qstrcmp(argv[i], "--version");
    if (!asked)
        return std::nullopt;
    const QCoreApplication app(argc, argv);
    cli::CommandLine cl(QStringLiteral("wortava"), QString(), 2);
    cl.parser().setApplicationDescription(QStringLiteral(
        "Lernprogramm für Rechtschreibung, Grammatik und Zeitformen. Öffnet den Startbildschirm;\n"
        "die Fragen liest es aus db1.mdb im aktuellen Ordner, die Ergebnisse schreibt es in den\n"
        "Ordner auswertung neben dem Programm."));
    cl.setEpilogue(QStringLiteral(
        "Rückgabewerte: 0 beendet, 1 Start nicht möglich, 2 falscher Aufruf, 3 keine Anzeige."));
    return cl.parse(QCoreApplication::arguments()).value_or(0);
}

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> done = answerCommandLine(argc, argv))
        return *done;
    if (const std::optional<int> noDisplay = prepareDisplayPlatform(argc, argv))
        return *noDisplay;
    useStartFontConfiguration();
    DisplayStartGuard displayStart;
    QApplication app(argc, argv);
    displayStart.release();
    // The Wayland app id is the desktop entry's name; under X11 the class is the application name
    // "Wortava", the entry's StartupWMClass. Either way the windows group with the launcher.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.wortava.Wortava"));
    QApplication::setApplicationName(QStringLiteral("Wortava"));
    QApplication::setOrganizationName(QStringLiteral("Wortava"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Windows and message boxes without a colour of their own have the button face, as there.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, systemColor(SystemColor::ButtonFace));
    palette.setColor(QPalette::Button, systemColor(SystemColor::ButtonFace));
    QApplication::setPalette(palette);

    AppContext context;
    context.makeRandom = [] { return std::make_unique<ClockRandomSource>(); };
    context.programFolder = QApplication::applicationDirPath();
    context.workingFolder = QDir::currentPath();
    context.converterWait = conversionProgress();

    ScreenRegistry& screens = context.screens;
    screens.setFactory(ScreenId::Start, [](AppContext& c) { return new StartScreen(c); });
    // Read (and libsodium started) when the first menu opens: the start screen needs neither.
    std::shared_ptr<const AccessSettings> access;
    screens.setFactory(ScreenId::Menu, [&access](AppContext& c) {
        if (!access)
            access = AccessSettings::loadForProgram();
        return new MenuScreen(c, access);
    });
    screens.setFactory(ScreenId::Rechtschr,
                       [](AppContext& c) { return new quiz::QuizScreen(c, quiz::kSpelling); });
    screens.setFactory(ScreenId::Gramm,
                       [](AppContext& c) { return new quiz::QuizScreen(c, quiz::kGrammar); });
    screens.setFactory(ScreenId::Zeiten,
                       [](AppContext& c) { return new quiz::QuizScreen(c, quiz::kTenses); });
    screens.setFactory(ScreenId::Editor, [](AppContext& c) { return new EditorScreen(c); });

    // Until the dialog font follows after the first paint, the application font is the face of
    // "Start": Qt lays out the empty text document of a label that takes the focus in the
    // application font before the label's own, and would open a face for it that nothing shows.
    QApplication::setFont(StartScreen::startFont());
    Screen* start = screens.openFirst(ScreenId::Start);
    if (!start)
        return 1;
    const bool exitAfterFirstPaint = qEnvironmentVariableIsSet("WORTAVA_EXIT_AFTER_FIRST_PAINT");
    const qint64 timedFrom = qgetenv("WORTAVA_EXIT_AFTER_FIRST_PAINT").toLongLong();
    QTranslator qtGerman;
    bool deferredDone = false;
    const auto deferred = [exitAfterFirstPaint, timedFrom, &qtGerman, &deferredDone, &context, &access] {
        if (std::exchange(deferredDone, true))
            return;
        if (timedFrom > 1)
            reportFirstPaint(timedFrom);
        // The first start hashes and writes the default settings here, not before the start screen.
        if (!access)
            access = AccessSettings::loadForProgram();
        // A conversion ended with the program last time leaves its work folder.
        store::removeLeftoverConversionWork(context.workingFolder);
        useSystemFontConfiguration();
        installDialogFont();
        QApplication::setWindowIcon(windowIcon());
        if (Screen* startScreen = context.screens.find(ScreenId::Start))
            startScreen->setWindowIcon(windowIcon());
        // Standard buttons in German ("Ja", "Nein", "Abbrechen"), whatever the system's language.
        if (qtGerman.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QApplication::installTranslator(&qtGerman);
        if (exitAfterFirstPaint)
            QCoreApplication::quit();
    };
    AfterFirstPaint afterFirstPaint(deferred);
    start->installEventFilter(&afterFirstPaint);
    // A start screen that is never painted (say, it opened minimised) must not keep it from running.
    QTimer::singleShot(1000, qApp, deferred);
    // A picture worker still drawing when the last window has closed must not keep the program alive.
    return pictures::PictureRequest::endProgram(QApplication::exec());
}
