// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>

#include <cstdlib>

namespace testsupport {

// Four colours in the quarters of `area`, so that a cut and a shrunk picture look different.
inline void drawQuarters(QPainter& painter, const QRectF& area) {
    const QColor colors[] = {Qt::red, QColor(0, 160, 0), Qt::blue, Qt::yellow};
    const QSizeF half = area.size() / 2;
    for (int i = 0; i < 4; ++i)
        painter.fillRect(QRectF(area.topLeft() + QPointF(i % 2 * half.width(), i / 2 * half.height()), half),
                         colors[i]);
}

// The quarters as an SVG and as the rectangles of a metafile writer (see WmfWriter::solid()).
inline QByteArray quartersSvg(int width, int height) {
    const QByteArray w = QByteArray::number(width / 2), h = QByteArray::number(height / 2);
    return "<svg xmlns='http://www.w3.org/2000/svg' width='" + QByteArray::number(width) + "' height='" +
           QByteArray::number(height) + "'><rect width='" + w + "' height='" + h + "' fill='red'/><rect x='" +
           w + "' width='" + w + "' height='" + h + "' fill='#00a000'/><rect y='" + h + "' width='" + w +
           "' height='" + h + "' fill='blue'/><rect x='" + w + "' y='" + h + "' width='" + w + "' height='" +
           h + "' fill='yellow'/></svg>";
}

template <typename Writer> Writer& quartersWmf(Writer& w, int width, int height) {
    const int x = width / 2, y = height / 2;
    return w.solid(Qt::red)
        .rectangle(0, 0, x, y)
        .solid(QColor(0, 160, 0))
        .rectangle(x, 0, width, y)
        .solid(Qt::blue)
        .rectangle(0, y, x, height)
        .solid(Qt::yellow)
        .rectangle(x, y, width, height);
}

// Mean difference per channel (0..255) of two images of the same size; 255 for different sizes.
inline double meanDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

} // namespace testsupport
