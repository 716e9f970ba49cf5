// SPDX-License-Identifier: EUPL-1.2
#include "WmfWriter.h"

#include "LittleEndian.h"

#include "platform/pictures/wmf/Records.h"

#include <QtEndian>
#include <cmath>
#include <numbers>

namespace demoassets {

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr quint16 kInch = 1440;

using wortava::wmf::BackgroundMode;
using wortava::wmf::BrushStyle;
using wortava::wmf::MapMode;
using wortava::wmf::PenStyle;
using wortava::wmf::PolyFillMode;
using wortava::wmf::RecordType;

// A named value as the parameter word that carries it.
template <typename E> constexpr qint16 word(E value) {
    return static_cast<qint16>(wortava::wmf::code(value));
}

// COLORREF as two words: red and green in the low word, blue in the high word.
void putColor(std::vector<qint16>& params, const QColor& c) {
    params.push_back(static_cast<qint16>(c.red() | (c.green() << 8)));
    params.push_back(static_cast<qint16>(c.blue()));
}

} // namespace

WmfWriter::WmfWriter(int widthPx, int heightPx)
    : width_(widthPx)
    , height_(heightPx) {
    // Coordinates in the records are listed in the order the format stores them (y before x).
    record(RecordType::SetWindowOrg, {0, 0});
    record(RecordType::SetWindowExt, {unit(height_), unit(width_)});
    record(RecordType::SetMapMode, {word(MapMode::Anisotropic)});
    record(RecordType::SetBkMode, {word(BackgroundMode::Transparent)});
    record(RecordType::SetPolyFillMode, {word(PolyFillMode::Winding)});
}

qint16 WmfWriter::unit(double px) const {
    return static_cast<qint16>(std::lround(px * kTwipsPerPixel));
}

void WmfWriter::record(RecordType function, const std::vector<qint16>& params) {
    const quint32 words = 3 + static_cast<quint32>(params.size());
    put32(records_, words);
    put16(records_, wortava::wmf::code(function));
    for (qint16 p : params)
        put16(records_, static_cast<quint16>(p));
    maxRecordWords_ = std::max(maxRecordWords_, words);
}

void WmfWriter::setPen(const QColor& color, double widthPx) {
    wantedPen_ = {false, color, std::max<int>(1, unit(widthPx))};
}
void WmfWriter::setNoPen() {
    wantedPen_ = {};
}
void WmfWriter::setBrush(const QColor& color) {
    wantedBrush_ = {false, color, 0};
}
void WmfWriter::setNoBrush() {
    wantedBrush_ = {};
}

int WmfWriter::createObject() {
    // The player puts a new object in the lowest free slot of its table.
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (!slots_[i]) {
            slots_[i] = true;
            return static_cast<int>(i);
        }
    slots_.push_back(true);
    peakObjects_ = std::max(peakObjects_, slots_.size());
    return static_cast<int>(slots_.size() - 1);
}

void WmfWriter::deleteObject(int index) {
    record(RecordType::DeleteObject, {static_cast<qint16>(index)});
    slots_[static_cast<std::size_t>(index)] = false;
}

void WmfWriter::applyStyles() {
    if (penIndex_ < 0 || !(wantedPen_ == currentPen_)) {
        std::vector<qint16> p;
        p.push_back(word(wantedPen_.none ? PenStyle::Null : PenStyle::Solid));
        p.push_back(static_cast<qint16>(wantedPen_.width));
        p.push_back(0);
        putColor(p, wantedPen_.none ? QColor(Qt::black) : wantedPen_.color);
        const int old = penIndex_;
        penIndex_ = createObject();
        record(RecordType::CreatePenIndirect, p);
        record(RecordType::SelectObject, {static_cast<qint16>(penIndex_)});
        if (old >= 0)
            deleteObject(old);
        currentPen_ = wantedPen_;
    }
    if (brushIndex_ < 0 || !(wantedBrush_ == currentBrush_)) {
        std::vector<qint16> p;
        p.push_back(word(wantedBrush_.none ? BrushStyle::Null : BrushStyle::Solid));
        putColor(p, wantedBrush_.none ? QColor(Qt::black) : wantedBrush_.color);
        p.push_back(0);
        const int old = brushIndex_;
        brushIndex_ = createObject();
        record(RecordType::CreateBrushIndirect, p);
        record(RecordType::SelectObject, {static_cast<qint16>(brushIndex_)});
        if (old >= 0)
            deleteObject(old);
        currentBrush_ = wantedBrush_;
    }
}

void WmfWriter::rectangle(const QRectF& r) {
    applyStyles();
    record(RecordType::Rectangle, {unit(r.bottom()), unit(r.right()), unit(r.top()), unit(r.left())});
}

void WmfWriter::roundRect(const QRectF& r, double cornerW, double cornerH) {
    applyStyles();
    record(RecordType::RoundRect,
           {unit(cornerH), unit(cornerW), unit(r.bottom()), unit(r.right()), unit(r.top()), unit(r.left())});
}

void WmfWriter::ellipse(const QRectF& r) {
    applyStyles();
    record(RecordType::Ellipse, {unit(r.bottom()), unit(r.right()), unit(r.top()), unit(r.left())});
}

void WmfWriter::polygon(const std::vector<QPointF>& points) {
    applyStyles();
    std::vector<qint16> p{static_cast<qint16>(points.size())};
    for (const QPointF& pt : points) {
        p.push_back(unit(pt.x()));
        p.push_back(unit(pt.y()));
    }
    record(RecordType::Polygon, p);
}

void WmfWriter::polyline(const std::vector<QPointF>& points) {
    applyStyles();
    std::vector<qint16> p{static_cast<qint16>(points.size())};
    for (const QPointF& pt : points) {
        p.push_back(unit(pt.x()));
        p.push_back(unit(pt.y()));
    }
    record(RecordType::Polyline, p);
}

void WmfWriter::radials(const QRectF& r, double startDeg, double endDeg, std::vector<qint16>& params) const {
    // End radial first, then start radial, then the box: bottom, right, top, left. The radial points lie
    // on the ellipse, so no player mistakes them for part of the picture's extent.
    const QPointF c = r.center();
    auto at = [&](double deg) {
        const double a = deg * std::numbers::pi / 180.0;
        return QPointF(c.x() + r.width() / 2 * std::cos(a), c.y() - r.height() / 2 * std::sin(a));
    };
    const QPointF s = at(startDeg), e = at(endDeg);
    params = {unit(e.y()),      unit(e.x()),     unit(s.y()),   unit(s.x()),
              unit(r.bottom()), unit(r.right()), unit(r.top()), unit(r.left())};
}

void WmfWriter::pie(const QRectF& r, double startDeg, double endDeg) {
    applyStyles();
    std::vector<qint16> p;
    radials(r, startDeg, endDeg, p);
    record(RecordType::Pie, p);
}

void WmfWriter::arc(const QRectF& r, double startDeg, double endDeg) {
    applyStyles();
    std::vector<qint16> p;
    radials(r, startDeg, endDeg, p);
    record(RecordType::Arc, p);
}

QByteArray WmfWriter::finish() {
    if (penIndex_ >= 0)
        deleteObject(penIndex_);
    if (brushIndex_ >= 0)
        deleteObject(brushIndex_);
    penIndex_ = brushIndex_ = -1;
    record(RecordType::Eof, {});

    QByteArray out;
    // Placeable header: key, handle, bounding box, units per inch, reserved, checksum of the ten words
    // before.
    QByteArray placeable;
    put32(placeable, 0x9AC6CDD7u);
    put16(placeable, 0);
    put16(placeable, 0);
    put16(placeable, 0);
    put16(placeable, static_cast<quint16>(unit(width_)));
    put16(placeable, static_cast<quint16>(unit(height_)));
    put16(placeable, kInch);
    put32(placeable, 0);
    quint16 checksum = 0;
    for (int i = 0; i < 10; ++i)
        checksum ^= qFromLittleEndian<quint16>(placeable.constData() + 2 * i);
    put16(placeable, checksum);
    out += placeable;

    // Standard header: memory metafile, 9-word header, version 3.0, sizes in words.
    const quint32 totalWords = 9 + static_cast<quint32>(records_.size() / 2);
    put16(out, 1);
    put16(out, 9);
    put16(out, 0x0300);
    put32(out, totalWords);
    put16(out, static_cast<quint16>(peakObjects_));
    put32(out, maxRecordWords_);
    put16(out, 0);
    out += records_;
    return out;
}

} // namespace demoassets
