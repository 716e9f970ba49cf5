// SPDX-License-Identifier: EUPL-1.2
#include "platform/WindowHints.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#ifdef WORTAVA_HAS_XCB
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#endif

namespace wortava {

namespace {

bool onWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

class MinimiseGuard : public QObject {
public:
    explicit MinimiseGuard(QWidget* window)
        : QObject(window)
        , window_(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_)
            return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::Show && onWayland() && !connected_ && window_->windowHandle()) {
            connected_ = true;
            connect(window_->windowHandle(), &QWindow::windowStateChanged, this,
                    &MinimiseGuard::waylandState);
        }
        if (event->type() == QEvent::WindowStateChange) {
            if (window_->isMinimized()) {
                // Restored from the event loop: inside the state change the window system has not yet
                // finished hiding the window.
                QTimer::singleShot(0, window_, [w = window_] {
                    if (!w || !w->isMinimized())
                        return;
                    w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
                    w->show();
                    w->raise();
                    w->activateWindow();
                });
            } else if (window_->isMaximized() && lifted_) {
                // The compositor has maximised as asked; back to the fixed size.
                QTimer::singleShot(0, window_, [w = window_] {
                    if (w && w->windowHandle())
                        w->windowHandle()->setWindowStates(Qt::WindowNoState);
                });
            } else if (lifted_ && !(window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
                lifted_ = false;
                window_->setMinimumSize(fixedMin_);
                window_->setMaximumSize(fixedMax_);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Under Wayland, Qt's own title bar offers minimising and maximising whatever the window's
    // flags say. This runs while Qt's request is still unsent.
    void waylandState(Qt::WindowState state) {
        if (!window_)
            return;
        if (state == Qt::WindowMaximized && !lifted_) {
            // A compositor may insist on the maximised size and end a client that keeps its fixed
            // size then; the window may follow until it is made normal again.
            lifted_ = true;
            fixedMin_ = window_->minimumSize();
            fixedMax_ = window_->maximumSize();
            window_->setMinimumSize(0, 0);
            window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        } else if (state == Qt::WindowMinimized) {
            // Wayland never reports the window as minimised nor lets a client restore it; a window
            // shown anew is back on the screen. A dialog's exec() ends on hide: it sees the mark.
            QTimer::singleShot(0, window_, [w = window_] {
                if (!w || !w->isVisible())
                    return;
                w->setProperty(kRestoredProperty, true);
                w->hide();
                w->show();
                w->raise();
                w->activateWindow();
            });
        }
    }

    QPointer<QWidget> window_;
    bool connected_ = false;
    bool lifted_ = false;
    QSize fixedMin_;
    QSize fixedMax_;
};

} // namespace

void refuseMinimising(QWidget* window) {
    new MinimiseGuard(window);
}

void keepWindowInPlace(QWidget* window) {
#ifdef WORTAVA_HAS_XCB
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* c = x11->connection();
    static const char name[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (!atom)
        return;
    // flags: functions and decorations given; functions: close only; decorations: border, title, menu.
    const std::uint32_t hints[5] = {0x3, 0x20, 0x2 | 0x8 | 0x10, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), atom->atom,
                        atom->atom, 32, 5, hints);
    xcb_flush(c);
    std::free(atom);
#else
    Q_UNUSED(window);
#endif
}

} // namespace wortava
