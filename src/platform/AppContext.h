// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "platform/MessageBoxes.h"
#include "platform/Screens.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace wortava {

class RandomSource;

// Everything the screens get from outside. `main` owns one and fills it in before the first
// screen opens; each test owns its own with its fakes. Screens reach it through Screen::context().
class AppContext {
    MessageBoxes* boxes_ = nullptr;
    mutable QtMessageBoxes fallbackBoxes_;

public:
    AppContext();
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // The installed message boxes, or plain Qt ones when none are installed.
    MessageBoxes& messageBoxes() const { return boxes_ ? *boxes_ : fallbackBoxes_; }
    void setMessageBoxes(MessageBoxes* boxes) { boxes_ = boxes; }
    // A new random source for a quiz: makeRandom's, else one seeded from the clock when asked.
    std::unique_ptr<RandomSource> newRandomSource() const;

    std::function<std::unique_ptr<RandomSource>()> makeRandom;
    QString programFolder; // holds "bilder" and "auswertung"
    QString workingFolder; // holds the question database
    // How long a question picture may take before the placeholder stands in for it.
    std::chrono::milliseconds pictureDeadline{2000};
    // Called while an old question database is converted (file name, ms so far; -1 when done), so
    // the program can show that it is busy; empty: nothing shown.
    std::function<void(const QString& fileName, qint64 elapsedMs)> converterWait;
    // How long a round's append waits for another machine's lock on the results file.
    std::chrono::milliseconds resultsLockWait{5000};
    // Declared last, so it is destroyed first: the screens it deletes still find the rest.
    ScreenRegistry screens{*this};
};

} // namespace wortava
