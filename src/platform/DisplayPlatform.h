// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace wortava {

// The exit code when no window can be opened: no display, or Qt's platform plugin did not start.
inline constexpr int kExitNoDisplay = 3;

// What the choice of Qt's platform depends on.
struct DisplayEnvironment {
    QByteArray qpaPlatform;        // QT_QPA_PLATFORM
    bool platformArgument = false; // -platform on the command line
    QByteArray display;            // DISPLAY
    QByteArray waylandDisplay;     // WAYLAND_DISPLAY
    bool waylandSocket = false;    // the compositor's socket is there
    bool waylandPlugin = false;    // Qt's Wayland platform plugin (qt6-wayland) is installed; looked
                                   // for only where the socket is there

    static DisplayEnvironment current(int argc, char** argv);
};

struct DisplayChoice {
    // Goes into QT_QPA_PLATFORM; empty when the user chose the platform.
    QByteArray platform;
    // Set when no window can be opened: the German message for stderr.
    QString error;
};

// Without a choice of the user's, XWayland (xcb) when DISPLAY is set, since only there may the
// program place its fixed-size windows and keep them in place; native Wayland otherwise.
DisplayChoice chooseDisplayPlatform(const DisplayEnvironment& env);

// Before QApplication: applies the choice, or says on stderr why no window can be opened and
// returns kExitNoDisplay.
std::optional<int> prepareDisplayPlatform(int argc, char** argv);

// Held while QApplication is being constructed: a platform plugin that fails to start ends the
// program with a German message and kExitNoDisplay instead of Qt's abort. release() when done;
// it also takes back the QT_QPA_PLATFORM set by prepareDisplayPlatform, so programs started
// from here choose for themselves.
class DisplayStartGuard {
public:
    DisplayStartGuard();
    ~DisplayStartGuard();
    DisplayStartGuard(const DisplayStartGuard&) = delete;
    DisplayStartGuard& operator=(const DisplayStartGuard&) = delete;
    void release();

private:
    bool active_ = true;
};

} // namespace wortava
