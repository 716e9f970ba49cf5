// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QByteArray>
#include <QImage>
#include <vector>

namespace demoassets {

// Demo pictures in the formats a teacher makes today: the SVGs as a drawing program writes them,
// the PNG as a painted picture with transparent corners (the picture box's colour shows there).
struct SvgPicture {
    const char* name; // the "Bild" value of its spelling question
    QByteArray (*draw)();
};
const std::vector<SvgPicture>& svgPictures();

inline constexpr const char* kPngPictureName = "rakete";
QImage drawRocket();

} // namespace demoassets
