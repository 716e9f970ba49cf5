// SPDX-License-Identifier: EUPL-1.2
#pragma once

// The metafile, bitmap and icon formats all store their numbers little-endian.

#include <QByteArray>
#include <QtEndian>

namespace demoassets {

inline void put16(QByteArray& out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

inline void put32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

} // namespace demoassets
