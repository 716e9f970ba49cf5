// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace wortava {

class MessageBoxes;
class RandomSource;

// What the screens get from outside: the message boxes, the random source, the folders.
// The executable fills it in before the first screen opens; tests put their fakes here.
struct Services {
    MessageBoxes* messageBoxes = nullptr;
    std::function<std::unique_ptr<RandomSource>()> makeRandom;
    QString programFolder; // holds "bilder" and "auswertung"
    QString workingFolder; // holds the question database
    // How long a question picture may take before the placeholder stands in for it.
    std::chrono::milliseconds pictureDeadline{2000};
};

Services& services();
// The installed message boxes, or plain Qt ones when nothing is installed.
MessageBoxes& messageBoxes();

} // namespace wortava
