// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "platform/text/Error.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <stdexcept>
#include <utility>

namespace wortava {

enum class ScreenId { Start, Menu, Rechtschr, Gramm, Zeiten, Editor };

// What a screen hands to the screen it opens.
struct ScreenArguments {
    QString learnerName; // the pupil's name, as typed in the menu
};

// A load step that cannot complete (for example a question table that cannot be opened)
// throws this with a message for the user; the switch then leaves the current screen open.
class LoadError : public Error {
public:
    using Error::Error;
};

// One top-level window of the program. Closing it destroys it with all its state.
class Screen : public QWidget {
    Q_OBJECT
public:
    explicit Screen(ScreenId id);
    ~Screen() override;
    ScreenId screenId() const { return id_; }
    // The screen's load step; runs before the screen is shown, with arguments() already set.
    virtual void load() {}
    const ScreenArguments& arguments() const { return arguments_; }
    void setArguments(ScreenArguments arguments) { arguments_ = std::move(arguments); }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Client size in twips, fixed or as the initial size of a sizable window.
    void setClientSizeTwips(int width, int height, bool fixed);

private:
    void unregister();
    ScreenId id_;
    ScreenArguments arguments_;
};

// Screens reach each other only by name; the executable registers who builds which screen.
class ScreenRegistry {
public:
    using Factory = std::function<Screen*()>;
    static void setFactory(ScreenId id, Factory factory);
    // The open screen with this name, or nullptr.
    static Screen* find(ScreenId id);
    // Opens a screen on its own (program start): create, load, show.
    static Screen* openFirst(ScreenId id);
    static int openCount();
};

// Replaces `current` by a new `target`: the target is created, given `arguments` and loaded while
// `current` is still open, then shown, then `current` is closed and destroyed. When the target's
// load step fails, the user is told why, the target is discarded and `current` stays. Returns the
// target, or nullptr when it could not be opened.
Screen* screenSwitch(Screen* current, ScreenId target, const ScreenArguments& arguments = {});

} // namespace wortava
