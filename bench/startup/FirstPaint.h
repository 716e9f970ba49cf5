// SPDX-License-Identifier: EUPL-1.2
#pragma once

// The start-up programs' common end, as in wortava's main(): with WORTAVA_EXIT_AFTER_FIRST_PAINT
// holding the CLOCK_MONOTONIC time in nanoseconds taken just before exec, print the milliseconds
// since then once the first paint is done and end the process at once; with 1, quit normally.

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace benchsupport {

inline void afterFirstPaint() {
    // The paint is handed to the window system after the event; the next turn of the loop is
    // the first moment it is done.
    QTimer::singleShot(0, [] {
        const qint64 start = qgetenv("WORTAVA_EXIT_AFTER_FIRST_PAINT").toLongLong();
        if (start <= 1) {
            QCoreApplication::quit();
            return;
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double ms = (double(now.tv_sec) * 1e9 + double(now.tv_nsec) - double(start)) / 1e6;
        std::printf("%.3f\n", ms);
        std::fflush(stdout);
        _exit(0);
    });
}

} // namespace benchsupport
