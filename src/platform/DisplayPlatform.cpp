// SPDX-License-Identifier: EUPL-1.2
#include "platform/DisplayPlatform.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStringList>
#include <QtGlobal>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace wortava {

namespace {

const char kPlatformVariable[] = "QT_QPA_PLATFORM";
bool platformSetHere = false;
QtMessageHandler previousHandler = nullptr;

void printError(const QString& message) {
    std::fputs(qPrintable(message + QLatin1Char('\n')), stderr);
    std::fflush(stderr);
}

bool hasWaylandPlugin() {
    QStringList folders = QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM_PLUGIN_PATH"))
                              .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& p :
         QString::fromLocal8Bit(qgetenv("QT_PLUGIN_PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << p + QStringLiteral("/platforms");
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    // Compared by hand: a name filter would build a regular expression, whose engine alone adds
    // half a megabyte to the start's memory.
    for (const QString& folder : folders)
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            if (name.startsWith(QLatin1String("libqwayland")) && name.endsWith(QLatin1String(".so")))
                return true;
    return false;
}

// Where libwayland-client connects to: WAYLAND_DISPLAY, absolute or in XDG_RUNTIME_DIR, by
// default wayland-0; a socket handed over in WAYLAND_SOCKET counts as there.
bool hasWaylandSocket(const QByteArray& waylandDisplay) {
    if (qEnvironmentVariableIsSet("WAYLAND_SOCKET"))
        return true;
    const QString name =
        waylandDisplay.isEmpty() ? QStringLiteral("wayland-0") : QString::fromLocal8Bit(waylandDisplay);
    if (name.startsWith(QLatin1Char('/')))
        return QFileInfo::exists(name);
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QLatin1Char('/') + name);
}

void failedPlatformHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (previousHandler)
            previousHandler(type, context, message);
        else
            printError(qFormatLogMessage(type, context, message));
        return;
    }
    printError(QStringLiteral("Wortava kann kein Fenster öffnen: Die Anzeige (Qt-Plattform „%1“) ließ "
                              "sich nicht verwenden. Mit X11 braucht Wortava ein erreichbares DISPLAY, "
                              "mit Wayland zusätzlich das Paket qt6-wayland.")
                   .arg(QString::fromLocal8Bit(qgetenv(kPlatformVariable))));
    _exit(kExitNoDisplay);
}

} // namespace

DisplayEnvironment DisplayEnvironment::current(int argc, char** argv) {
    DisplayEnvironment env;
    env.qpaPlatform = qgetenv(kPlatformVariable);
    for (int i = 1; i < argc; ++i)
        env.platformArgument =
            env.platformArgument || !std::strcmp(argv[i], "-platform") || !std::strcmp(argv[i], "--platform");
    env.display = qgetenv("DISPLAY");
    env.waylandDisplay = qgetenv("WAYLAND_DISPLAY");
    env.waylandSocket = hasWaylandSocket(env.waylandDisplay);
    // Only asked for where a compositor is there: without one the plugin decides nothing.
    env.waylandPlugin = env.waylandSocket && hasWaylandPlugin();
    return env;
}

DisplayChoice chooseDisplayPlatform(const DisplayEnvironment& env) {
    if (!env.qpaPlatform.isEmpty() || env.platformArgument)
        return {};
    const bool wayland = env.waylandSocket && env.waylandPlugin;
    if (!env.display.isEmpty())
        // Should the X server be gone, Qt tries the next one in the list.
        return {wayland ? QByteArray("xcb;wayland") : QByteArray("xcb"), QString()};
    if (wayland)
        return {QByteArray("wayland"), QString()};
    if (env.waylandSocket)
        return {
            QByteArray(),
            QStringLiteral("Wortava kann kein Fenster öffnen: Es läuft nur Wayland (WAYLAND_DISPLAY, kein "
                           "DISPLAY), und Qts Wayland-Unterstützung fehlt. Abhilfe: das Paket qt6-wayland "
                           "installieren oder XWayland einschalten.")};
    return {QByteArray(),
            QStringLiteral("Wortava kann kein Fenster öffnen: Es ist keine grafische Oberfläche erreichbar "
                           "(weder DISPLAY noch ein Wayland-Compositor unter WAYLAND_DISPLAY). Bitte "
                           "in einer Desktop-Sitzung starten.")};
}

std::optional<int> prepareDisplayPlatform(int argc, char** argv) {
    const DisplayChoice choice = chooseDisplayPlatform(DisplayEnvironment::current(argc, argv));
    if (!choice.error.isEmpty()) {
        printError(choice.error);
        return kExitNoDisplay;
    }
    if (!choice.platform.isEmpty()) {
        qputenv(kPlatformVariable, choice.platform);
        platformSetHere = true;
    }
    return std::nullopt;
}

DisplayStartGuard::DisplayStartGuard() {
    previousHandler = qInstallMessageHandler(failedPlatformHandler);
}

DisplayStartGuard::~DisplayStartGuard() {
    release();
}

void DisplayStartGuard::release() {
    if (!std::exchange(active_, false))
        return;
    qInstallMessageHandler(previousHandler);
    if (std::exchange(platformSetHere, false))
        qunsetenv(kPlatformVariable);
}

} // namespace wortava
