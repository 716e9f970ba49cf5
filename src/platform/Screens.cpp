// SPDX-License-Identifier: EUPL-1.2
#include "platform/Screens.h"

#include "platform/Accessibility.h"
#include "platform/AppContext.h"
#include "platform/MessageBoxes.h"
#include "platform/Twips.h"

#include <QPointer>
#include <QTimer>
#include <exception>
#include <utility>

namespace wortava {

ScreenRegistry::~ScreenRegistry() {
    // Screens still open when the program or a test ends; each leaves the list as it goes.
    while (!open_.empty()) {
        const QPointer<Screen> p = open_.back();
        open_.pop_back();
        if (p) {
            p->registered_ = false;
            delete p.data();
        }
    }
}

Screen* ScreenRegistry::createAndLoad(ScreenId id, QWidget* messageParent, const ScreenArguments& arguments) {
    auto it = factories_.find(id);
    if (it == factories_.end())
        return nullptr;
    Screen* screen = it->second(context_);
    screen->setArguments(arguments);
    try {
        screen->load();
    } catch (const LoadError& e) {
        delete screen;
        context_.messageBoxes().show(messageParent, e.message());
        return nullptr;
    } catch (const std::exception&) {
        // Whatever else a load step runs into must not end the program either.
        delete screen;
        context_.messageBoxes().show(messageParent,
                                     QStringLiteral("Das Fenster konnte nicht geöffnet werden."));
        return nullptr;
    }
    return screen;
}

void ScreenRegistry::remove(const Screen* screen) {
    std::erase_if(open_, [screen](const QPointer<Screen>& p) { return p.isNull() || p.data() == screen; });
}

Screen::Screen(AppContext& context, ScreenId id)
    : QWidget(nullptr)
    , context_(context)
    , id_(id) {
    setAttribute(Qt::WA_DeleteOnClose);
    installAccessibleRoles();
    context_.screens.add(this);
}

Screen::~Screen() {
    unregister();
}

// A closed screen waits for its deletion outside the registry, which may be gone by then.
void Screen::unregister() {
    if (std::exchange(registered_, false))
        context_.screens.remove(this);
}

MessageBoxes& Screen::messageBoxes() const {
    return context_.messageBoxes();
}

void Screen::closeEvent(QCloseEvent* event) {
    unregister();
    QWidget::closeEvent(event);
}

void Screen::setClientSizeTwips(int width, int height, bool fixed) {
    const QSize size = twipsSize(width, height);
    if (fixed)
        setFixedSize(size);
    else
        resize(size);
}

void ScreenRegistry::setFactory(ScreenId id, Factory factory) {
    factories_[id] = std::move(factory);
}

Screen* ScreenRegistry::find(ScreenId id) const {
    for (const QPointer<Screen>& p : open_)
        if (p && p->screenId() == id)
            return p.data();
    return nullptr;
}

Screen* ScreenRegistry::openFirst(ScreenId id) {
    Screen* screen = createAndLoad(id, nullptr, {});
    if (screen)
        screen->show();
    return screen;
}

int ScreenRegistry::openCount() const {
    int n = 0;
    for (const QPointer<Screen>& p : open_)
        n += p ? 1 : 0;
    return n;
}

Screen* screenSwitch(Screen* current, ScreenId target, const ScreenArguments& arguments) {
    Screen* next = current->context().screens.createAndLoad(target, current, arguments);
    if (!next)
        return nullptr;
    next->show();
    next->activateWindow();
    next->raise();
    // The old screen leaves the registry at once and is destroyed when control returns to
    // the event loop, since the handler that triggered the switch is still running in it.
    current->close();
    // Some window managers give the focus back to nobody when the old window goes; ask again
    // once it is gone, so the pupil can type at once.
    QTimer::singleShot(0, next, [next] { next->activateWindow(); });
    return next;
}

} // namespace wortava
