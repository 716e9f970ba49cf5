// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "WmfWriter.h"
#include "testsupport.h"

#include <QColor>
#include <QDir>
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

// Three pictures larger than the quiz's box, each of quarters in four colours, in `bilder`: a 1600 x 1200
// JPEG photo "scheune", an 800 x 1000 SVG "pferd" and a 400 x 300 metafile "karte".
inline void writeLargePictures(const QDir& bilder) {
    QImage photo(1600, 1200, QImage::Format_RGB32);
    {
        QPainter painter(&photo);
        drawQuarters(painter, photo.rect());
    }
    photo.save(bilder.filePath(QStringLiteral("scheune.jpg")), "JPEG", 95);
    writeFile(
        bilder.filePath(QStringLiteral("pferd.svg")),
        "<svg xmlns='http://www.w3.org/2000/svg' width='800' height='1000'>"
        "<rect width='400' height='500' fill='red'/><rect x='400' width='400' height='500' fill='#00a000'/>"
        "<rect y='500' width='400' height='500' fill='blue'/>"
        "<rect x='400' y='500' width='400' height='500' fill='yellow'/></svg>");
    WmfWriter metafile;
    metafile.placeable(0, 0, 400, 300, 96)
        .solid(Qt::red)
        .rectangle(0, 0, 200, 150)
        .solid(QColor(0, 160, 0))
        .rectangle(200, 0, 400, 150)
        .solid(Qt::blue)
        .rectangle(0, 150, 200, 300)
        .solid(Qt::yellow)
        .rectangle(200, 150, 400, 300);
    writeFile(bilder.filePath(QStringLiteral("karte.wmf")), metafile.finish());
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
