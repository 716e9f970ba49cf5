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

    // Starts `step` on a worker and returns at once: for a window that is going, where no event
    // may run any more. The program waits for such steps before it ends (at aboutToQuit).
    static void detach(std::function<void()> step);
    static void waitForDetached();
};

} // namespace wortava::quiz
