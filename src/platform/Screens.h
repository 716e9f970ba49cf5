// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "platform/text/Error.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace wortava {

class AppContext;
class MessageBoxes;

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
    // Registers with the context's screen registry; the context outlives the screen.
    Screen(AppContext& context, ScreenId id);
    ~Screen() override;
    ScreenId screenId() const { return id_; }
    AppContext& context() const { return context_; }
    // The screen's load step; runs before the screen is shown, with arguments() already set.
    virtual void load() {}
    const ScreenArguments& arguments() const { return arguments_; }
    void setArguments(ScreenArguments arguments) { arguments_ = std::move(arguments); }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Client size in twips, fixed or as the initial size of a sizable window.
    void setClientSizeTwips(int width, int height, bool fixed);
    // The context's message boxes.
    MessageBoxes& messageBoxes() const;

private:
    friend class ScreenRegistry;
    void unregister();
    AppContext& context_;
    ScreenId id_;
    ScreenArguments arguments_;
    bool registered_ = true;
};

// Screens reach each other only by name; the executable registers who builds which screen. One
// registry per application context; it closes and deletes the screens still open when it goes.
class ScreenRegistry {
public:
    using Factory = std::function<Screen*(AppContext&)>;
    explicit ScreenRegistry(AppContext& context)
        : context_(context) {}
    ~ScreenRegistry();
    ScreenRegistry(const ScreenRegistry&) = delete;
    ScreenRegistry& operator=(const ScreenRegistry&) = delete;

    void setFactory(ScreenId id, Factory factory);
    // The open screen with this name, or nullptr.
    Screen* find(ScreenId id) const;
    // Opens a screen on its own (program start): create, load, show.
    Screen* openFirst(ScreenId id);
    int openCount() const;
    // Creates and loads; nullptr (after telling the user) when there is no factory or the load fails.
    Screen* createAndLoad(ScreenId id, QWidget* messageParent, const ScreenArguments& arguments = {});

private:
    friend class Screen;
    void add(Screen* screen) { open_.emplace_back(screen); }
    void remove(const Screen* screen);

    AppContext& context_;
    std::map<ScreenId, Factory> factories_;
    std::vector<QPointer<Screen>> open_;
};

// Replaces the open screen `current` (never nullptr) by a new `target` of its context: the target is
// created, given `arguments` and loaded while `current` is still open, then shown, then `current` is
// closed and destroyed. When the target's load step fails, the user is told why, the target is
// discarded and `current` stays. Returns the target, or nullptr when it could not be opened.
Screen* screenSwitch(Screen* current, ScreenId target, const ScreenArguments& arguments = {});

} // namespace wortava
