// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QByteArray>
#include <QImage>
#include <vector>

namespace demoassets {

// The spelling screen's stand-in when a question picture cannot be shown.
QImage drawPlaceholder();
// The start screen's banner: 291 x 70 px.
QImage drawBanner();
// The window icon at 32 or 16 px, in the 16 VGA colours (alpha 0 = transparent).
QImage drawIcon(int size);

// Uncompressed 24-bit Windows bitmap, rows bottom-up.
QByteArray encodeBmp24(const QImage& image);
// Baseline JFIF at the given quality.
QByteArray encodeJpeg(const QImage& image, int quality);
// A Windows icon with one 4-bit image (VGA palette, AND mask) per entry.
QByteArray encodeIco(const std::vector<QImage>& images);

} // namespace demoassets
