// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace wortava {

// Windows-1252 (the ANSI code page of German Windows). Characters outside it become '?'.
QByteArray toCp1252(QStringView text);
// The five bytes the code page leaves undefined (0x81 0x8D 0x8F 0x90 0x9D) map to the C1
// control of the same value, as Windows' own converter does.
QString fromCp1252(QByteArrayView bytes);

} // namespace wortava
