#include "editor/EditorScreen.h"
#include "platform/Fonts.h"
#include "platform/MessageBoxes.h"
#include "platform/RandomSource.h"
#include "platform/Screens.h"
#include "platform/SystemColors.h"
#include "quiz/QuizScreen.h"
#include "shell/MenuScreen.h"
#include "shell/StartScreen.h"
#include "shell/access/AccessSettings.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>

using namespace wortava;

namespace {

// For the start-up benchmark (WORTAVA_EXIT_AFTER_FIRST_PAINT): ends the program once the start
// screen has painted for the first time.
class QuitAfterFirstPaint final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wortava"));
    QApplication::setOrganizationName(QStringLiteral("Wortava"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    installFontSubstitutes();
    // Windows and message boxes without a colour of their own have the button face, as there.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, systemColor(SystemColor::ButtonFace));
    palette.setColor(QPalette::Button, systemColor(SystemColor::ButtonFace));
    QApplication::setPalette(palette);
    QApplication::setFont(dialogFont());

    // Standard buttons in German ("Ja", "Nein", "Abbrechen"), whatever the system's language.
    QTranslator qtGerman;
    if (qtGerman.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtGerman);

    QtMessageBoxes boxes;
    services().messageBoxes = &boxes;
    services().makeRandom = [] { return std::make_unique<ClockRandomSource>(); };
    services().programFolder = QApplication::applicationDirPath();
    services().workingFolder = QDir::currentPath();

    const std::shared_ptr<const AccessSettings> access = AccessSettings::loadForProgram();

    ScreenRegistry::setFactory(ScreenId::Start, [] { return new StartScreen; });
    ScreenRegistry::setFactory(ScreenId::Menu, [access] { return new MenuScreen(access); });
    ScreenRegistry::setFactory(ScreenId::Rechtschr, [] { return new quiz::QuizScreen(quiz::kSpelling); });
    ScreenRegistry::setFactory(ScreenId::Gramm, [] { return new quiz::QuizScreen(quiz::kGrammar); });
    ScreenRegistry::setFactory(ScreenId::Zeiten, [] { return new quiz::QuizScreen(quiz::kTenses); });
    ScreenRegistry::setFactory(ScreenId::Editor, [] { return new EditorScreen; });

    QuitAfterFirstPaint quitAfterFirstPaint;
    Screen* start = ScreenRegistry::openFirst(ScreenId::Start);
    if (!start)
        return 1;
    if (qEnvironmentVariableIsSet("WORTAVA_EXIT_AFTER_FIRST_PAINT"))
        start->installEventFilter(&quitAfterFirstPaint);
    return QApplication::exec();
}
