// SPDX-License-Identifier: EUPL-1.2
#include "TerminalInput.h"

#include "platform/access/PasswordHash.h"

#include <csignal>
#include <cstdio>
#include <memory>
#include <termios.h>
#include <unistd.h>

namespace wortava {

namespace {

termios g_saved;
volatile std::sig_atomic_t g_echoOff = 0;

void restoreEcho() {
    if (g_echoOff) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
        g_echoOff = 0;
    }
}

// Ctrl-C while echo is off must not leave the terminal silent.
void onSignal(int sig) {
    restoreEcho();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

class EchoOff {
public:
    EchoOff() {
        if (tcgetattr(STDIN_FILENO, &g_saved) != 0)
            return;
        termios quiet = g_saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0)
            g_echoOff = 1;
    }
    ~EchoOff() {
        restoreEcho();
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
};

} // namespace

bool standardInputIsTerminal() {
    return isatty(STDIN_FILENO) == 1;
}

ReadResult readPasswordLine(const char* prompt, QByteArray& line) {
    const bool terminal = standardInputIsTerminal();
    if (terminal) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
    }
    // Reserved once, so no reallocation leaves a stray copy of the password behind.
    line.clear();
    line.reserve(kMaxPasswordBytes + 2);
    bool tooLong = false;
    {
        std::unique_ptr<EchoOff> quiet = terminal ? std::make_unique<EchoOff>() : nullptr;
        char c = 0;
        for (;;) {
            const ssize_t n = read(STDIN_FILENO, &c, 1);
            if (n < 0)
                return ReadResult::Failed;
            if (n == 0 || c == '\n')
                break;
            if (line.size() <= kMaxPasswordBytes)
                line.append(c);
            else
                tooLong = true;
        }
        c = 0;
    }
    if (line.endsWith('\r'))
        line.chop(1);
    if (tooLong || line.size() > kMaxPasswordBytes) {
        passwordhash::wipe(line);
        return ReadResult::TooLong;
    }
    return line.isEmpty() ? ReadResult::Empty : ReadResult::Ok;
}

} // namespace wortava
