// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QString>

namespace wortava {

// "1 Antwort", "2 Antworten": a count with the noun in the number it takes.
inline QString counted(qsizetype n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

} // namespace wortava
