// SPDX-License-Identifier: EUPL-1.2
#include "platform/DisplayPlatform.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace wortava;

namespace {

struct Case {
    const char* what;
    DisplayEnvironment env;
    const char* platform;  // expected QT_QPA_PLATFORM, "" for none
    const char* errorPart; // part of the expected message, nullptr for none
};

DisplayEnvironment env(const char* display, const char* wayland, bool socket, bool plugin) {
    DisplayEnvironment e;
    e.display = display;
    e.waylandDisplay = wayland;
    e.waylandSocket = socket;
    e.waylandPlugin = plugin;
    return e;
}

TEST(DisplayPlatformTest, ChoosesXWaylandFirstAndSaysWhenNothingCanShowAWindow) {
    DisplayEnvironment chosenByVariable = env(":0", "wayland-0", true, true);
    chosenByVariable.qpaPlatform = "wayland";
    DisplayEnvironment chosenByArgument = env("", "", false, false);
    chosenByArgument.platformArgument = true;
    const Case cases[] = {
        {"GNOME on Wayland with XWayland", env(":0", "wayland-0", true, true), "xcb;wayland", nullptr},
        {"XWayland, qt6-wayland missing", env(":0", "wayland-0", true, false), "xcb", nullptr},
        {"plain X11", env(":0", "", false, true), "xcb", nullptr},
        {"Wayland without XWayland", env("", "wayland-0", true, true), "wayland", nullptr},
        {"default socket wayland-0, variable unset", env("", "", true, true), "wayland", nullptr},
        {"Wayland only, qt6-wayland missing", env("", "wayland-0", true, false), "", "qt6-wayland"},
        {"WAYLAND_DISPLAY without a compositor", env("", "gone", false, true), "", "keine grafische"},
        {"nothing at all", env("", "", false, false), "", "keine grafische"},
        {"the user's QT_QPA_PLATFORM", chosenByVariable, "", nullptr},
        {"the user's -platform", chosenByArgument, "", nullptr},
    };
    for (const Case& c : cases) {
        const DisplayChoice choice = chooseDisplayPlatform(c.env);
        EXPECT_EQ(choice.platform, QByteArray(c.platform)) << c.what;
        if (c.errorPart)
            EXPECT_TRUE(choice.error.contains(QString::fromUtf8(c.errorPart)))
                << c.what << ": " << choice.error.toStdString();
        else
            EXPECT_TRUE(choice.error.isEmpty()) << c.what;
    }
}

TEST(DisplayPlatformTest, SeesThePlatformArgumentInBothSpellings) {
    for (const char* spelling : {"-platform", "--platform"}) {
        char name[] = "wortava";
        QByteArray option(spelling);
        char value[] = "xcb";
        char* argv[] = {name, option.data(), value, nullptr};
        EXPECT_TRUE(DisplayEnvironment::current(3, argv).platformArgument) << spelling;
    }
    char name[] = "wortava";
    char* argv[] = {name, nullptr};
    EXPECT_FALSE(DisplayEnvironment::current(1, argv).platformArgument);
}

// The plugin is found by its file name in QT_QPA_PLATFORM_PLUGIN_PATH, and only looked for where a
// compositor's socket is there. Names that merely look alike count only where the system's own
// plugin folder holds no Wayland plugin, which would answer for them.
TEST(DisplayPlatformTest, FindsTheWaylandPluginByNameOnlyWhereASocketIsThere) {
    const QByteArray savedPath = qgetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedWayland = qgetenv("WAYLAND_DISPLAY");
    const bool systemHasOne =
        !QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"))
             .entryList({QStringLiteral("libqwayland*.so")}, QDir::Files)
             .isEmpty();
    struct {
        const char* file;
        bool socket;
        bool found;
    } const cases[] = {
        {"libqwayland-generic.so", true, true},
        {"libqwayland-egl.so", true, true},
        {"libqwayland-generic.so", false, false},
        {"libqwayland-generic.so.debug", true, false},
        {"libqxcb.so", true, false},
        {"qwayland-generic.so", true, false},
    };
    for (const auto& c : cases) {
        if (!c.found && c.socket && systemHasOne)
            continue;
        QTemporaryDir plugins, runtime;
        ASSERT_TRUE(plugins.isValid() && runtime.isValid());
        QFile(plugins.filePath(QString::fromLatin1(c.file))).open(QIODevice::WriteOnly);
        if (c.socket)
            QFile(runtime.filePath(QStringLiteral("wayland-0"))).open(QIODevice::WriteOnly);
        qputenv("QT_QPA_PLATFORM_PLUGIN_PATH", QFile::encodeName(plugins.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        qunsetenv("WAYLAND_DISPLAY");
        char name[] = "wortava";
        char* argv[] = {name, nullptr};
        const DisplayEnvironment e = DisplayEnvironment::current(1, argv);
        EXPECT_EQ(e.waylandSocket, c.socket) << c.file;
        EXPECT_EQ(e.waylandPlugin, c.found) << c.file << (c.socket ? " with" : " without") << " a socket";
    }
    const auto restore = [](const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("QT_QPA_PLATFORM_PLUGIN_PATH", savedPath);
    restore("XDG_RUNTIME_DIR", savedRuntime);
    restore("WAYLAND_DISPLAY", savedWayland);
}

} // namespace
