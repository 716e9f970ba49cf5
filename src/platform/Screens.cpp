// SPDX-License-Identifier: EUPL-1.2
#include "platform/Screens.h"

#include "platform/Accessibility.h"
#include "platform/MessageBoxes.h"
#include "platform/Services.h"
#include "platform/Twips.h"

#include <QPointer>
#include <QTimer>
#include <exception>
#include <map>
#include <vector>

namespace wortava {

namespace {

std::map<ScreenId, ScreenRegistry::Factory>& factories() {
    static std::map<ScreenId, ScreenRegistry::Factory> f;
    return f;
}

std::vector<QPointer<Screen>>& openScreens() {
    static std::vector<QPointer<Screen>> s;
    return s;
}

// Creates and loads; nullptr (after telling the user) when the load step fails.
Screen* createAndLoad(ScreenId id, QWidget* messageParent, const ScreenArguments& arguments) {
    auto it = factories().find(id);
    if (it == factories().end())
        return nullptr;
    Screen* screen = it->second();
    screen->setArguments(arguments);
    try {
        screen->load();
    } catch (const LoadError& e) {
        delete screen;
        messageBoxes().show(messageParent, e.message());
        return nullptr;
    } catch (const std::exception&) {
        // Whatever else a load step runs into must not end the program either.
        delete screen;
        messageBoxes().show(messageParent, QStringLiteral("Das Fenster konnte nicht geöffnet werden."));
        return nullptr;
    }
    return screen;
}

} // namespace

Screen::Screen(ScreenId id)
    : QWidget(nullptr)
    , id_(id) {
    setAttribute(Qt::WA_DeleteOnClose);
    installAccessibleRoles();
    openScreens().push_back(this);
}

Screen::~Screen() {
    unregister();
}

void Screen::unregister() {
    auto& s = openScreens();
    std::erase_if(s, [this](const QPointer<Screen>& p) { return p.isNull() || p.data() == this; });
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
    factories()[id] = std::move(factory);
}

Screen* ScreenRegistry::find(ScreenId id) {
    for (const QPointer<Screen>& p : openScreens())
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

int ScreenRegistry::openCount() {
    int n = 0;
    for (const QPointer<Screen>& p : openScreens())
        n += p ? 1 : 0;
    return n;
}

Screen* screenSwitch(Screen* current, ScreenId target, const ScreenArguments& arguments) {
    Screen* next = createAndLoad(target, current, arguments);
    if (!next)
        return nullptr;
    next->show();
    next->activateWindow();
    next->raise();
    if (current) {
        // The old screen leaves the registry at once and is destroyed when control returns to
        // the event loop, since the handler that triggered the switch is still running in it.
        current->close();
        // Some window managers give the focus back to nobody when the old window goes; ask again
        // once it is gone, so the pupil can type at once.
        QTimer::singleShot(0, next, [next] { next->activateWindow(); });
    }
    return next;
}

} // namespace wortava
