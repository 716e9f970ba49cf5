// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QPointF>
#include <vector>

namespace demoassets {

using Points = std::vector<QPointF>;

// Point lists for the shapes a metafile has no record for. Angles in degrees.
Points ellipsePoints(QPointF centre, double rx, double ry, double rotationDeg = 0, int steps = 48);
Points arcPoints(QPointF centre, double rx, double ry, double fromDeg, double toDeg, int steps = 24);
Points cubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3, int steps = 16);
// A regular star; the first tip points straight up.
Points starPoints(QPointF centre, double outer, double inner, int tips);
// Appends b to a, leaving out b's first point when it repeats a's last.
Points join(Points a, const Points& b);

} // namespace demoassets
