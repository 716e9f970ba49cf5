// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QRect>
#include <QSize>

namespace wortava {

// Layouts are given in twips; at 96 dpi fifteen of them make one device-independent pixel.
constexpr int kTwipsPerPixel = 15;

constexpr int twipsToPixels(int twips) {
    return twips / kTwipsPerPixel;
}

inline QRect twipsRect(int left, int top, int width, int height) {
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

inline QSize twipsSize(int width, int height) {
    return {twipsToPixels(width), twipsToPixels(height)};
}

} // namespace wortava
