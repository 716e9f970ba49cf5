// SPDX-License-Identifier: EUPL-1.2
// wortava-fragen's lines: results on standard output, errors and hints on standard error.
#pragma once

#include <QString>
#include <cstdio>

namespace wortava::fragen {

// The exit codes its docs give: 0 done, 1 failed, 2 a wrong call.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

inline void out(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
}

inline void err(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

// "1 Frage", "2 Fragen".
inline QString questions(qsizetype n) {
    return n == 1 ? QStringLiteral("1 Frage") : QStringLiteral("%1 Fragen").arg(n);
}

} // namespace wortava::fragen
