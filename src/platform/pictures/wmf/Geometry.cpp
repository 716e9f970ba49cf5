// SPDX-License-Identifier: EUPL-1.2
#include "platform/pictures/wmf/Geometry.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace wortava::wmf {

namespace {

// One Sutherland-Hodgman step: keeps the side of an axis-parallel line where inside(p) holds.
template <typename Inside, typename Cut> QPolygonF clipEdge(const QPolygonF& in, Inside inside, Cut cut) {
    QPolygonF out;
    if (in.isEmpty())
        return out;
    out.reserve(in.size() + 4);
    // Beginning with the last point makes the closing edge part of the walk, so the input counts
    // as closed whether or not it repeats its first point.
    QPointF prev = in.last();
    bool prevIn = inside(prev);
    for (const QPointF& p : in) {
        const bool pIn = inside(p);
        // The crossing goes in before the point itself to keep the outline's order. cut() runs
        // only when the two ends lie on different sides, so the divisors in atX and atY cannot be
        // zero.
        if (pIn != prevIn)
            out.append(cut(prev, p));
        if (pIn)
            out.append(p);
        prev = p;
        prevIn = pIn;
    }
    return out;
}

// Clips by one side after another, each pass working on the result of the one before. An edge from
// (0, 0) to (10, 20) cut at x = 5 gets the point (5, 10).
QPolygonF clipPolygon(QPolygonF poly, const QRectF& r) {
    const auto atX = [](QPointF a, QPointF b, double x) {
        return QPointF(x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()));
    };
    const auto atY = [](QPointF a, QPointF b, double y) {
        return QPointF(a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()), y);
    };
    const double l = r.left(), rt = r.right(), t = r.top(), b = r.bottom();
    poly = clipEdge(
        poly, [&](QPointF p) { return p.x() >= l; }, [&](QPointF a, QPointF c) { return atX(a, c, l); });
    poly = clipEdge(
        poly, [&](QPointF p) { return p.x() <= rt; }, [&](QPointF a, QPointF c) { return atX(a, c, rt); });
    poly = clipEdge(
        poly, [&](QPointF p) { return p.y() >= t; }, [&](QPointF a, QPointF c) { return atY(a, c, t); });
    poly = clipEdge(
        poly, [&](QPointF p) { return p.y() <= b; }, [&](QPointF a, QPointF c) { return atY(a, c, b); });
    return poly;
}

// Liang-Barsky: the part of segment a-b inside r, as parameters t0 <= t1; false when none.
bool clipSegment(QPointF a, QPointF b, const QRectF& r, double& t0, double& t1) {
    t0 = 0;
    t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    // For each side, p tells the direction (negative enters, positive leaves) and q the distance
    // from a, negative when a is outside. From (-10, 5) to (10, 5) with x kept in 0..20, the left
    // side gives t0 = -10 / -20 = 0.5 and the right 30 / 20, so t1 stays 1.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side: either wholly outside it, or not limited by it.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    return t0 <= t1;
}

bool isClosed(const QPolygonF& poly) {
    return poly.size() > 2 && poly.first() == poly.last();
}

} // namespace

// The clipped outlines run along the edge of `keep` where something was cut off. That is right for
// a fill but would show as extra lines in a stroke, which is why clipForStroke() cuts into open
// pieces instead.
QPainterPath clipForFill(const QPainterPath& path, const QRectF& keep) {
    QPainterPath out;
    out.setFillRule(path.fillRule());
    for (const QPolygonF& poly : path.toSubpathPolygons()) {
        const QPolygonF clipped = clipPolygon(poly, keep);
        if (clipped.size() >= 3) {
            out.addPolygon(clipped);
            out.closeSubpath();
        }
    }
    return out;
}

QPainterPath clipForStroke(const QPainterPath& path, const QRectF& keep) {
    QPainterPath out;
    for (const QPolygonF& poly : path.toSubpathPolygons()) {
        if (poly.isEmpty())
            continue;
        const bool closed = isClosed(poly);
        // An outline wholly inside stays in one piece and, if closed, is closed again, so its
        // start gets a join and not two line ends.
        if (keep.contains(poly.boundingRect())) {
            out.addPolygon(poly);
            if (closed)
                out.closeSubpath();
            continue;
        }
        std::vector<QPolygonF> pieces;
        bool open = false; // the last piece goes on with the next segment
        for (qsizetype i = 0; i + 1 < poly.size(); ++i) {
            const QPointF a = poly[i], b = poly[i + 1];
            double t0, t1;
            if (!clipSegment(a, b, keep, t0, t1)) {
                open = false;
                continue;
            }
            const QPointF from = a + (b - a) * t0, to = a + (b - a) * t1;
            // A new piece begins after a gap or when the segment enters from outside; otherwise
            // the previous piece already ends at this segment's start.
            if (!open || t0 > 0) {
                pieces.push_back(QPolygonF{from});
            }
            pieces.back().append(to);
            open = t1 >= 1;
        }
        // A lone point has no segment, so the loop made nothing of it.
        if (poly.size() == 1 && keep.contains(poly.first()))
            pieces.push_back(QPolygonF{poly.first()});
        // A cut closed outline that passes through its start: the first piece goes on from the last.
        if (closed && pieces.size() > 1 && pieces.front().first() == poly.first() &&
            pieces.back().last() == poly.last()) {
            // Without this the start point would get two line ends in the middle of a visible
            // corner. mid(1) leaves out the point both pieces share.
            QPolygonF joined = pieces.back();
            joined.append(pieces.front().mid(1));
            pieces.front() = joined;
            pieces.pop_back();
        }
        for (const QPolygonF& piece : pieces)
            out.addPolygon(piece);
    }
    return out;
}

// Estimates the work of rasterising a path without drawing it. Each edge is entered only at its
// first row and after its last, and one pass over the rows then sums these up, so tall edges cost
// no more to enter than short ones.
RasterCost rasterCost(const QPainterPath& path, const QTransform& toDevice, int rows, double grow,
                      double bandCells) {
    RasterCost cost;
    const QList<QPolygonF> polys = path.toSubpathPolygons(toDevice);
    // Only the rows the path spans are counted, so a small path costs little to measure.
    double top = rows, bottom = -1;
    for (const QPolygonF& poly : polys) {
        const QRectF b = poly.boundingRect();
        top = std::min(top, b.top() - grow);
        bottom = std::max(bottom, b.bottom() + grow);
    }
    // Clamped while still a double, as converting an out-of-range value to int is undefined. A
    // path above or below the rows, or an empty one, ends with last < first.
    const int first = int(std::clamp(std::floor(top), 0.0, double(rows)));
    const int last = int(std::clamp(std::floor(bottom), -1.0, double(rows - 1)));
    if (last < first)
        return cost;
    cost.rows = last - first + 1;
    struct Edge {
        size_t from, to;
        double length;
    };
    std::vector<Edge> slanted;
    // Differences between rows, with one extra slot for an edge that ends in the last row. An edge
    // over rows 2 to 4 adds 1 at 2 and takes it away at 5, so the running sum is 1 in just those
    // rows.
    std::vector<qint64> starts(size_t(cost.rows) + 1, 0);
    std::vector<double> density(size_t(cost.rows) + 1, 0); // cells per row, each edge's spread evenly
    for (const QPolygonF& poly : polys) {
        for (qsizetype i = 0; i < poly.size(); ++i) {
            const QPointF a = poly[i];
            const QPointF b = poly[(i + 1) % poly.size()]; // fills close every subpath
            const double lo = std::min(a.y(), b.y()) - grow, hi = std::max(a.y(), b.y()) + grow;
            ++cost.segments;
            if (hi < first || lo >= last + 1)
                continue;
            // Width plus height, not the straight distance: 3 across and 4 down count 7.
            const double length = std::abs(b.x() - a.x()) + std::abs(b.y() - a.y());
            cost.length += length;
            const auto from = size_t(std::clamp(std::floor(lo), double(first), double(last)) - first);
            const auto to = size_t(std::clamp(std::floor(hi), double(first), double(last)) - first);
            starts[from] += 1;
            starts[to + 1] -= 1;
            const double perRow = length / double(to - from + 1);
            density[from] += perRow;
            density[to + 1] -= perRow;
            if (std::abs(b.x() - a.x()) >= 0.5)
                slanted.push_back({from, to, length});
        }
    }
    // Which band each row falls in, the bands filled from the top as far as their cells allow.
    std::vector<qint64> band(size_t(cost.rows), 0);
    qint64 running = 0;
    double cells = 0, inBand = 0;
    for (int r = 0; r < cost.rows; ++r) {
        running += starts[size_t(r)];
        cells += density[size_t(r)];
        cost.crossings += running;
        cost.maxPerRow = std::max(cost.maxPerRow, running);
        // Adding and subtracting doubles can leave a sum slightly below zero.
        const double here = double(running) + std::max(0.0, cells);
        // A row too big for any band still gets one, since an empty band is never closed. With 100
        // cells allowed, rows of 60, 50 and 30 fall into bands 0, 1 and 1.
        if (inBand > 0 && inBand + here > bandCells) {
            ++cost.bands;
            inBand = 0;
        }
        inBand += here;
        band[size_t(r)] = cost.bands;
    }
    // Until here the index of the current band, from now on their number.
    ++cost.bands;
    // An edge is charged in full for each band it touches: length 7 over 3 rows in 2 bands costs
    // (7 + 3) * 2 = 20.
    for (const Edge& e : slanted)
        cost.walked += (e.length + double(e.to - e.from + 1)) * double(band[e.to] - band[e.from] + 1);
    return cost;
}

} // namespace wortava::wmf
