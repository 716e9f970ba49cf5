// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

class QIODevice;

namespace wortava::pictures {

// The caps for pictures that are not metafiles; the metafile's own are in wmf::Limits.
struct Limits {
    static constexpr qint64 maxSvgBytes = 8 * 1024 * 1024;
    static constexpr qint64 maxRasterBytes = 64 * 1024 * 1024;
    // Decoded raster pictures, checked on the header before any pixel is read.
    static constexpr int maxRasterSide = 32768;
    static constexpr qint64 maxRasterPixels = 16 * 1024 * 1024;
    // SVG: elements after <use> is expanded, nesting depth, natural size (larger ones shrink to fit).
    static constexpr qint64 maxSvgElements = 200'000;
    static constexpr int maxSvgDepth = 256;
    static constexpr int maxSvgSide = 4096;
    // Output image at the device pixel ratio, as for metafiles.
    static constexpr qint64 maxOutputPixels = 64 * 1024 * 1024;
    // What Qt's renderer may be given to draw, in work units (svgWork()), checked before it draws: it
    // cannot be stopped part-way. About a second on an ordinary PC for the costliest kind of content.
    static constexpr double maxSvgWork = 2e7;
};

// By content, as metafiles are: an XML document whose root element is <svg>, after whatever comments,
// processing instructions and document type declaration come before it. `More` when `head` ends before
// the root element does.
enum class SvgSniff { No, Yes, More };
SvgSniff sniffSvg(QByteArrayView head);
bool looksLikeSvg(const QByteArray& head); // sniffSvg() says Yes

// An SVG without what the picture box must never load or run: <image> and <use> elements that
// point outside the document, scripts, foreign objects. Also measures the document: its natural
// size (width/height, else the view box, in CSS pixels at 96 dpi) and whether it stays under the
// element and depth caps once <use> is expanded. An empty result and a reason when it does not.
struct CleanSvg {
    QByteArray document;
    QSizeF naturalSize;
    bool hasViewBox = false;
    QSizeF viewBox;
    int dropped = 0; // elements left out
    // What drawing it costs, with every <use> expanded and every transform applied, in the root's user
    // units: outline length (fill, stroke and stroke width, as |dx| + |dy| of the control points), the
    // area the outlines may enclose, elements, outline pieces, text characters, and elements that take
    // a filter or an embedded picture (each may touch every pixel).
    struct Work {
        double length = 0;
        double area = 0;
        double elements = 0;
        double segments = 0;
        double characters = 0;
        double wholePicture = 0;
    } work;
};
CleanSvg cleanSvg(const QByteArray& bytes, QString* error = nullptr);

// The work units for drawing `clean` with `pixelsPerUnit` device pixels per root user unit onto an image
// of `pixels` device pixels: one unit is about one pixel of outline the rasterizer walks.
double svgWork(const CleanSvg& clean, double pixelsPerUnit, double pixels);

// Draws an SVG document at its natural size times `scale`, crisp at that scale, with devicePixelRatio
// `scale`, on `background`; shrunk (aspect kept) to fit `fitInto` logical pixels when that is given and
// the picture is larger. With `shown`, only its top-left `shown` logical pixels are drawn (what a picture
// box shows of a larger picture). Refused past Limits::maxSvgWork. A null image and a reason on failure.
QImage renderSvg(const QByteArray& bytes, qreal scale, const QColor& background, QString* error = nullptr,
                 QSize fitInto = {}, QSize shown = {});

// Reads a raster picture (PNG, JPEG, BMP, ...) through Qt's readers after checking its header size
// against the caps; one image pixel stays one pixel at 96 dpi. A larger picture is decoded shrunk to fit
// `fitInto` when given (JPEG's decoder then reads much less). A null image and a reason on failure.
QImage readRaster(QIODevice* device, QString* error = nullptr, QSize fitInto = {});

} // namespace wortava::pictures
