// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "platform/pictures/wmf/Records.h"

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <vector>

namespace demoassets {

// Writes a placeable Windows Metafile from simple drawing calls. Drawing coordinates are pixels at
// 96 dpi; the file stores them in twips (inch = 1440), so curves keep a finer grid than whole pixels.
class WmfWriter {
public:
    WmfWriter(int widthPx, int heightPx);

    // Outline and fill for the shapes that follow; objects are created and swapped only when they change.
    void setPen(const QColor& color, double widthPx = 2.0);
    void setNoPen();
    void setBrush(const QColor& color);
    void setNoBrush();

    void rectangle(const QRectF& r);
    void roundRect(const QRectF& r, double cornerW, double cornerH);
    void ellipse(const QRectF& r);
    void ellipse(QPointF centre, double rx, double ry) {
        ellipse(QRectF(centre.x() - rx, centre.y() - ry, 2 * rx, 2 * ry));
    }
    void polygon(const std::vector<QPointF>& points);
    void polyline(const std::vector<QPointF>& points);
    void line(QPointF a, QPointF b) { polyline({a, b}); }
    // Angles in degrees, counter-clockwise from three o'clock, as the pie's radials run.
    void pie(const QRectF& r, double startDeg, double endDeg);
    void arc(const QRectF& r, double startDeg, double endDeg);

    // The complete file: placeable header, standard header, records, EOF.
    QByteArray finish();

private:
    enum Kind { PenObject, BrushObject };
    struct Style {
        bool none = true;
        QColor color;
        int width = 0;
        bool operator==(const Style&) const = default;
    };

    void record(wortava::wmf::RecordType function, const std::vector<qint16>& params);
    void applyStyles();
    int createObject();
    void deleteObject(int index);
    qint16 unit(double px) const;
    void radials(const QRectF& r, double startDeg, double endDeg, std::vector<qint16>& params) const;

    int width_;
    int height_;
    QByteArray records_;
    quint32 maxRecordWords_ = 0;
    std::vector<bool> slots_;
    std::size_t peakObjects_ = 0;
    Style wantedPen_, wantedBrush_;
    Style currentPen_, currentBrush_;
    int penIndex_ = -1;
    int brushIndex_ = -1;
};

} // namespace demoassets
