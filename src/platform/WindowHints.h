#pragma once

class QWidget;

namespace wortava {

// Asks the window manager to offer no way to move or resize the window, only to close it.
// Call after the window is shown; without an X11 window manager it does nothing.
void keepWindowInPlace(QWidget* window);

} // namespace wortava
