// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QString>
#include <functional>

namespace wortava::store {

// The outcome of one run of the converter tool in a child process.
struct ConverterRun {
    bool started = false;
    bool timedOut = false;
    bool crashed = false;
    int exitCode = -1;
    QString message; // the tool's last own line on its error output, without its name
    bool ok() const { return started && !timedOut && !crashed && exitCode == 0; }
};

// Called about every 50 ms while the converter runs, with the source's file name and the time since
// the start, and once more with -1 when it has ended. The program passes one to show that it is busy
// and to keep its windows painting.
using ConverterWaitHook = std::function<void(const QString& fileName, qint64 elapsedMs)>;

// Runs `converter --quiet --time-limit S -- source target` with a time limit (timeoutMs <= 0: the one
// converterLimits gives for the source, which the tool is told as S) and, where the build allows, the
// memory and file-size limits for the source; the child is killed when the calling thread ends. Its
// output is read in small pieces and only its tail kept.
ConverterRun runConverter(const QString& converter, const QString& source, const QString& target,
                          int timeoutMs, const ConverterWaitHook& onWait = {});

// German text for a failed run, naming the file as the user knows it.
QString converterFailureText(const ConverterRun& run, const QString& fileName);

// Gives the file a second name beside it ("db1-access.mdb", then "-2", "-3" ...), never replacing one:
// a hard link where the file system has them, else a synced copy. Returns the new path; throws StoreError.
QString keepOriginal(const QString& path, const QString& scratchFolder);

} // namespace wortava::store
