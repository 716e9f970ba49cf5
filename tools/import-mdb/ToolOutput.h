// SPDX-License-Identifier: EUPL-1.2
// Our own output and the reading library's: standard output and error belong to the library, which
// writes English notes and, on some damaged files, an endless stream of them.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>

namespace wortava::importmdb {

// Where the tool's own lines go: standard output and error until separateLibraryOutput, then copies.
FILE* userOut();
FILE* userErr();
int userErrFd();

// "wortava-import-mdb: text" and a flush.
void say(FILE* stream, const QString& text);

// The whole of bytes to fd, as far as it takes them; async-signal-safe.
void writeAll(int fd, const QByteArray& bytes);

// Keeps our own streams and gives the library others: nothing or, verbose, a bounded share of its
// messages on our error output.
void separateLibraryOutput(bool verbose);

} // namespace wortava::importmdb
