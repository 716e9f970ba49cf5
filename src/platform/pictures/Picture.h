// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>

namespace wortava::pictures {

struct PictureOptions {
    // The image's devicePixelRatio: its logical size is the picture's natural size at 96 dpi.
    qreal devicePixelRatio = 1.0;
    // When not empty, a larger picture is shrunk (keeping its aspect) to fit this many logical pixels; a
    // smaller one keeps its size.
    QSize fitInto;
    // Set from another thread to stop a metafile at its next record (the load then fails).
    const std::atomic<bool>* cancel = nullptr;
    // When not empty, the box shows only this much (logical pixels) of the picture's top-left: an SVG
    // is drawn only there, at its size. Other pictures come whole.
    QSize shown;
    // When not empty, the picture box (logical pixels) the picture is for: an SVG, PNG, JPEG or any other
    // picture but a metafile that is larger comes shrunk to fit it whole, aspect kept, with up to
    // `devicePixelRatio` pixels a logical pixel so it stays sharp; never enlarged. A metafile comes at its
    // natural size and the box shows its top-left corner, as the older program did.
    QSize box;
};

// The spelling quiz's picture box, in logical pixels.
inline constexpr QSize kQuizPictureBox{193, 233};

// What a picture box of `box` logical pixels shows of `picture`: its top-left corner, no larger than the
// box, at the picture's pixel ratio.
QImage boxView(const QImage& picture, QSize box);

// Loads a picture file for a picture box: a Windows Metafile through our renderer (by content: placeable key
// or a valid standard header, whatever the extension), anything else (BMP, JPEG, ...) through Qt's image
// readers, an SVG through Qt's static renderer without anything it points to outside the file. Returns a
// null QImage on any failure, with a short reason in *error when given. Drawn pictures (metafile, SVG) are
// rendered at `devicePixelRatio` and carry it; raster pictures keep ratio 1. Either way the logical size is
// the picture's natural size at 96 dpi. Transparent where the picture draws nothing.
// Only regular files are read (a FIFO or a device would block). Safe to call on any thread.
QImage loadPicture(const QString& path, const PictureOptions& options, QString* error = nullptr);
QImage loadPicture(const QString& path, qreal devicePixelRatio = 1.0, QString* error = nullptr);

// The same on `background`, at `scale` times the natural size (the preview tool, thumbnails).
QImage renderPicture(const QString& path, qreal scale, const QColor& background, QString* error = nullptr);

} // namespace wortava::pictures
