// SPDX-License-Identifier: EUPL-1.2
#include "ToolOutput.h"

#include "ExitCodes.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace wortava::importmdb {

namespace {

// With --verbose, this much of the library's own messages is passed on, the rest counted.
constexpr qint64 kVerboseBytes = 64 * 1024;

FILE* g_out = stdout;
FILE* g_err = stderr;
int g_errFd = STDERR_FILENO;
std::thread g_forwarder;

void drainLibraryOutput() {
    std::fflush(stdout);
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
    if (g_forwarder.joinable())
        g_forwarder.join();
}

// Passes the library's messages from `from` to our error output `err`, the first kVerboseBytes only.
void forward(int from, int err) {
    char buffer[8192];
    qint64 passed = 0;
    ssize_t n;
    while ((n = ::read(from, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0 && passed < kVerboseBytes) {
            const ssize_t part = static_cast<ssize_t>(std::min<qint64>(n, kVerboseBytes - passed));
            writeAll(err, QByteArray(buffer, part));
            passed += part;
        }
    }
}

} // namespace

FILE* userOut() {
    return g_out;
}

FILE* userErr() {
    return g_err;
}

int userErrFd() {
    return g_errFd;
}

void say(FILE* stream, const QString& text) {
    std::fprintf(stream, "%s: %s\n", kTool, text.toLocal8Bit().constData());
    std::fflush(stream);
}

void writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

void separateLibraryOutput(bool verbose) {
    const int out = ::dup(STDOUT_FILENO);
    const int err = ::dup(STDERR_FILENO);
    if (out < 0 || err < 0)
        return;
    ::fcntl(out, F_SETFD, FD_CLOEXEC);
    ::fcntl(err, F_SETFD, FD_CLOEXEC);
    std::fflush(stdout);
    std::fflush(stderr);
    g_out = ::fdopen(out, "w");
    g_err = ::fdopen(err, "w");
    if (!g_out || !g_err) {
        g_out = stdout;
        g_err = stderr;
        return;
    }
    g_errFd = err;
    int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    int pipeEnds[2] = {-1, -1};
    if (verbose && ::pipe2(pipeEnds, O_CLOEXEC) == 0) {
        ::close(sink);
        sink = pipeEnds[1];
        const int from = pipeEnds[0];
        g_forwarder = std::thread([from, err] { forward(from, err); });
        // At exit the library's ends are closed, so everything it wrote is passed on first.
        std::atexit(drainLibraryOutput);
    }
    if (sink >= 0) {
        ::dup2(sink, STDOUT_FILENO);
        ::dup2(sink, STDERR_FILENO);
        ::close(sink);
    }
}

} // namespace wortava::importmdb
