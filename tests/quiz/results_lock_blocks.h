// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QString>

namespace locktest {

// The log of block k of appender id: 21 lines that name their block, some 1.3 KB in all, so a
// block cut or mixed with another shows.
inline QString blockLog(int id, int k) {
    QString log = QStringLiteral("Block %1 %2").arg(id).arg(k);
    for (int line = 1; line <= 19; ++line)
        log += QStringLiteral("\r\nProzess %1, Block %2, Zeile %3: Wie heißt das Tier auf dem Bild? - Hund")
                   .arg(id)
                   .arg(k)
                   .arg(line);
    return log + QStringLiteral("\r\nEnde %1 %2").arg(id).arg(k);
}

} // namespace locktest
