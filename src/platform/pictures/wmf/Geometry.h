// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QTransform>

namespace wortava::wmf {

// The part of `path` that can matter inside `keep`, curves flattened: closed subpaths clipped as areas
// (what lies inside keeps its winding), for filling.
QPainterPath clipForFill(const QPainterPath& path, const QRectF& keep);

// The same for stroking: every segment cut to `keep`; a closed subpath that is cut becomes open pieces
// whose ends lie on the edge of `keep`, so every join inside keeps its shape.
QPainterPath clipForStroke(const QPainterPath& path, const QRectF& keep);

// What the scan converter will face for `path` on a device `rows` pixels high: how often its edges cross
// a pixel row (`crossings`, and the most in one row), and their length in device pixels along both axes.
// `grow` widens every edge's rows, as a pen of twice that width does.
//
// A smoothing scan converter that works in bands of rows, each holding at most `bandCells` cells (pixels
// an edge passes through), walks again for every band each slanted edge that reaches into it, whole (an
// upright one it passes through quickly), and looks at every segment: `bands` is how many bands the path
// needs, `walked` the cells of slanted edges walked in all of them.
struct RasterCost {
    qint64 crossings = 0;
    qint64 maxPerRow = 0;
    double length = 0;
    qint64 segments = 0;
    int rows = 0; // spanned, within the device
    qint64 bands = 0;
    double walked = 0;
};
RasterCost rasterCost(const QPainterPath& path, const QTransform& toDevice, int rows, double grow,
                      double bandCells);

} // namespace wortava::wmf
