// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QByteArrayView>
#include <QColor>
#include <QImage>
#include <QString>

#include <optional>

namespace wortava::wmf {

// Decodes a device-independent bitmap (info header, colour table, bits) into an ARGB32 premultiplied
// image; pixels an RLE stream skips stay transparent. With ColorUsage::PalColors the table holds palette
// indices, which we show as a grey ramp (no palette is realised). Dimensions are checked against Limits
// first.
std::optional<QImage> decodeDib(QByteArrayView dib, quint16 colorUsage, QString* error = nullptr);

// The old device-dependent bitmap of BITBLT, STRETCHBLT and the pattern brushes: monochrome bits take
// `zero` and `one`, 4 and 8 bpp (indices into a device palette we lack) a grey ramp, 16 to 32 bpp as they
// are.
std::optional<QImage> decodeBitmap16(QByteArrayView bytes, qsizetype bitsOffset, QColor zero, QColor one,
                                     QString* error = nullptr);

} // namespace wortava::wmf
