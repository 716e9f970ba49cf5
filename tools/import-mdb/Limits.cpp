// SPDX-License-Identifier: EUPL-1.2
#include "Limits.h"

#include "ExitCodes.h"
#include "ToolOutput.h"

#include <QFile>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace wortava::importmdb {

namespace {

// How often the source's pages are dropped from the page cache while it is read.
constexpr auto kCacheDropInterval = std::chrono::milliseconds(20);

// Read by the signal handlers: plain bytes, set before any limit can fire.
char g_pendingTemp[4096];
QByteArray g_timeText;
QByteArray g_sizeText;
QByteArray g_faultText;

extern "C" void onLimit(int signal) {
    // Only async-signal-safe calls here.
    if (g_pendingTemp[0])
        ::unlink(g_pendingTemp);
    writeAll(userErrFd(), signal == SIGXFSZ ? g_sizeText : g_timeText);
    ::_exit(LimitReached);
}

// The program that started the tool has ended: nobody waits for the result.
extern "C" void onParentGone(int) {
    if (g_pendingTemp[0])
        ::unlink(g_pendingTemp);
    ::_exit(128 + SIGTERM);
}

#ifndef WORTAVA_ASAN
// The reading library crashes on some damaged files (or aborts when memory runs out).
extern "C" void onFault(int) {
    if (g_pendingTemp[0])
        ::unlink(g_pendingTemp);
    writeAll(userErrFd(), g_faultText);
    ::_exit(Damaged);
}
#endif

void installHandlers() {
    struct sigaction action {};
    action.sa_handler = onLimit;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);
    ::sigaction(SIGXFSZ, &action, nullptr);
    ::sigaction(SIGXCPU, &action, nullptr);
#ifndef WORTAVA_ASAN // the sanitizer reports these itself
    struct sigaction fault {};
    fault.sa_handler = onFault;
    sigemptyset(&fault.sa_mask);
    fault.sa_flags = SA_RESETHAND;
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        ::sigaction(signal, &fault, nullptr);
#endif
}

// Lower only: a caller's tighter limits stay.
void lower(int resource, rlim_t value) {
    rlimit now{};
    if (::getrlimit(resource, &now) != 0)
        return;
    if (now.rlim_cur == RLIM_INFINITY || now.rlim_cur > value) {
        now.rlim_cur = value;
        ::setrlimit(resource, &now);
    }
}

} // namespace

void endWithParent() {
    const pid_t parent = ::getppid();
    struct sigaction action {};
    action.sa_handler = onParentGone;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) == 0 && ::getppid() != parent)
        onParentGone(SIGTERM);
}

void setPendingTarget(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (name.size() < qsizetype(sizeof g_pendingTemp))
        std::memcpy(g_pendingTemp, name.constData(), static_cast<size_t>(name.size() + 1));
}

void clearPendingTarget() {
    g_pendingTemp[0] = 0;
}

void applyLimits(unsigned seconds, const store::ConverterLimits& limits, bool verbose) {
    const auto line = [](const QString& text) {
        return QByteArray(kTool) + ": " + text.toLocal8Bit() + '\n';
    };
    g_timeText =
        line(QStringLiteral("Das Lesen der Access-Datei dauerte länger als %1 s und wurde abgebrochen; "
                            "die Datei ist vermutlich beschädigt.")
                 .arg(seconds));
    g_sizeText = line(
        QStringLiteral("Die umgewandelte Datei würde unplausibel groß werden; abgebrochen, die Access-Datei "
                       "ist vermutlich beschädigt."));
    g_faultText = line(QStringLiteral("Die Access-Datei ist beschädigt: Die Lesebibliothek ist beim Lesen "
                                      "abgestürzt."));
    installHandlers();
    ::alarm(seconds);
    lower(RLIMIT_CPU, seconds + 1);
    lower(RLIMIT_FSIZE, static_cast<rlim_t>(limits.fileSize));
#ifndef WORTAVA_ASAN // the sanitizer reserves terabytes of address space
    lower(RLIMIT_AS, static_cast<rlim_t>(limits.addressSpace));
#endif
    if (verbose) {
        rlimit memory{};
        ::getrlimit(RLIMIT_AS, &memory);
        say(userErr(),
            QStringLiteral("Grenzen: %1 s, Speicher %2, neue Datei höchstens %3 MiB")
                .arg(seconds)
                .arg(memory.rlim_cur == RLIM_INFINITY ? QStringLiteral("unbegrenzt")
                                                      : QStringLiteral("%1 MiB").arg(memory.rlim_cur >> 20))
                .arg(limits.fileSize >> 20));
    }
}

// A damaged file can make the library read the source to its claimed end, page by page, and a sparse
// file may claim any length.
void dropSourceCacheMeanwhile(const QString& source) {
    const int fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    std::thread([fd] {
        for (;;) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            std::this_thread::sleep_for(kCacheDropInterval);
        }
    }).detach();
}

} // namespace wortava::importmdb
