// SPDX-License-Identifier: EUPL-1.2
#pragma once

class QWidget;

namespace wortava {

// Asks the window manager to offer no way to move or resize the window, only to close it.
// Call after the window is shown; without an X11 window manager it does nothing.
void keepWindowInPlace(QWidget* window);

// For a window without a minimise box. Its hints already say so, but some window managers
// (openbox among them) ignore that part and offer minimising to every ordinary window; with no
// taskbar the program would then seem gone. A window minimised anyway comes straight back.
// Under Wayland, where Qt's title bar offers both buttons regardless, a minimised window is shown
// anew and a maximised one returns to its fixed size without being ended by the compositor.
void refuseMinimising(QWidget* window);

// Set on a window that was hidden and shown again to undo a minimise under Wayland; a dialog's
// exec() that returned for this reason is run again.
inline constexpr char kRestoredProperty[] = "wortavaRestored";

} // namespace wortava
