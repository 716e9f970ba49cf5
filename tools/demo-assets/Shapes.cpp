// SPDX-License-Identifier: EUPL-1.2
#include "Shapes.h"

#include <cmath>
#include <numbers>

namespace demoassets {

namespace {
double rad(double deg) {
    return deg * std::numbers::pi / 180.0;
}
} // namespace

Points ellipsePoints(QPointF c, double rx, double ry, double rotationDeg, int steps) {
    Points out;
    const double cr = std::cos(rad(rotationDeg)), sr = std::sin(rad(rotationDeg));
    for (int i = 0; i < steps; ++i) {
        const double t = 2 * std::numbers::pi * i / steps;
        const double x = rx * std::cos(t), y = ry * std::sin(t);
        out.emplace_back(c.x() + x * cr - y * sr, c.y() + x * sr + y * cr);
    }
    return out;
}

// y grows downwards, so counter-clockwise on screen means subtracting the sine.
Points arcPoints(QPointF c, double rx, double ry, double fromDeg, double toDeg, int steps) {
    Points out;
    for (int i = 0; i <= steps; ++i) {
        const double a = rad(fromDeg + (toDeg - fromDeg) * i / steps);
        out.emplace_back(c.x() + rx * std::cos(a), c.y() - ry * std::sin(a));
    }
    return out;
}

Points cubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3, int steps) {
    Points out;
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps, u = 1 - t;
        out.push_back(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3);
    }
    return out;
}

Points starPoints(QPointF c, double outer, double inner, int tips) {
    Points out;
    for (int i = 0; i < 2 * tips; ++i) {
        const double r = i % 2 == 0 ? outer : inner;
        const double a = rad(90.0 + 180.0 * i / tips);
        out.emplace_back(c.x() + r * std::cos(a), c.y() - r * std::sin(a));
    }
    return out;
}

Points join(Points a, const Points& b) {
    auto from = b.begin();
    if (!a.empty() && from != b.end() && a.back() == *from)
        ++from;
    a.insert(a.end(), from, b.end());
    return a;
}

} // namespace demoassets
