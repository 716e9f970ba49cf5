// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QByteArray>

namespace wortava {

// Longest password the tool accepts, in bytes of UTF-8.
constexpr int kMaxPasswordBytes = 1024;

enum class ReadResult { Ok, Empty, TooLong, Failed };

// Reads one line from standard input without its line end. When standard input is a terminal,
// the prompt goes to standard error and echo is off while reading. `line` is the only copy of
// what was read; the caller wipes it.
ReadResult readPasswordLine(const char* prompt, QByteArray& line);

bool standardInputIsTerminal();

} // namespace wortava
