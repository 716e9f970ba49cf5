// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <functional>

namespace wortava::quiz {

// Runs a step that waits for the disk (an fsync, another machine's lock) on a worker thread while
// the calling thread goes on with its events (painting, timers) but takes no user input, so nothing
// the pupil does can overtake the step. Returns once the step is done. Without an application
// object the step runs in place.
class OffThread {
public:
    // Hands `f` back to the calling thread; safe from the worker. Runs before run() returns.
    using Post = std::function<void(std::function<void()> f)>;
    static void run(const std::function<void(const Post& post)>& step);
};

} // namespace wortava::quiz
