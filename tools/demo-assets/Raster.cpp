// SPDX-License-Identifier: EUPL-1.2
#include "Raster.h"

#include "LittleEndian.h"

#include <QBuffer>
#include <QFont>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <array>

namespace demoassets {

namespace {

const QColor kNavy(0x12, 0x2B, 0x63);

// The standard 16-colour VGA palette in its Windows order.
constexpr std::array<QRgb, 16> kVga = {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080,
                                       0xFF008080, 0xFFC0C0C0, 0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
                                       0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};

int nearestVga(QRgb c) {
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < 16; ++i) {
        const int dr = qRed(c) - qRed(kVga[i]), dg = qGreen(c) - qGreen(kVga[i]),
                  db = qBlue(c) - qBlue(kVga[i]);
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void putBitmapInfoHeader(QByteArray& out, int width, int height, int bits, quint32 imageBytes) {
    put32(out, 40);
    put32(out, static_cast<quint32>(width));
    put32(out, static_cast<quint32>(height));
    put16(out, 1);
    put16(out, static_cast<quint16>(bits));
    put32(out, 0); // BI_RGB
    put32(out, imageBytes);
    put32(out, 3780); // 96 dpi in pixels per metre
    put32(out, 3780);
    put32(out, 0);
    put32(out, 0);
}

// An open book seen from the front, drawn in lines inside `box`.
void drawBook(QPainter& p, const QRectF& box, qreal line) {
    const qreal l = box.left(), r = box.right(), t = box.top(), b = box.bottom();
    const qreal cx = box.center().x(), sag = box.height() * 0.12;
    QPainterPath left, right;
    left.moveTo(cx, t + sag);
    left.cubicTo(cx - box.width() * 0.2, t - sag * 0.4, l + box.width() * 0.12, t - sag * 0.4, l,
                 t + sag * 0.5);
    left.lineTo(l, b - sag * 0.5);
    left.cubicTo(l + box.width() * 0.12, b - sag * 1.4, cx - box.width() * 0.2, b - sag * 1.4, cx, b);
    left.closeSubpath();
    right = QTransform().translate(2 * cx, 0).scale(-1, 1).map(left);
    p.setPen(QPen(Qt::white, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(left);
    p.drawPath(right);
    // Lines of text on both pages.
    p.setPen(QPen(Qt::white, line * 0.6, Qt::SolidLine, Qt::RoundCap));
    for (int i = 1; i <= 3; ++i) {
        const qreal y = t + sag + (b - t - 2 * sag) * i / 4.0;
        p.drawLine(QPointF(l + box.width() * 0.08, y - sag * 0.3), QPointF(cx - box.width() * 0.07, y));
        p.drawLine(QPointF(cx + box.width() * 0.07, y), QPointF(r - box.width() * 0.08, y - sag * 0.3));
    }
}

} // namespace

QImage drawPlaceholder() {
    QImage img(180, 180, QImage::Format_RGB32);
    img.fill(QColor(0xFF, 0xFF, 0xE1));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x9F, 0xB4, 0xD0), 3, Qt::DashLine, Qt::RoundCap));
    p.setBrush(QColor(0xF2, 0xF7, 0xFF));
    p.drawRoundedRect(QRectF(6, 6, 168, 168), 20, 20);
    QFont big(QStringLiteral("DejaVu Sans"));
    big.setPixelSize(96);
    big.setBold(true);
    p.setFont(big);
    p.setPen(QColor(0x6F, 0x8F, 0xC0));
    p.drawText(QRectF(0, 10, 180, 120), Qt::AlignCenter, QStringLiteral("?"));
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(20);
    small.setBold(true);
    p.setFont(small);
    p.setPen(QColor(0x4A, 0x64, 0x90));
    p.drawText(QRectF(0, 124, 180, 36), Qt::AlignCenter, QStringLiteral("Kein Bild"));
    return img;
}

QImage drawBanner() {
    QImage img(291, 70, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 70);
    sky.setColorAt(0, QColor(0x1B, 0x3C, 0x82));
    sky.setColorAt(1, kNavy);
    p.fillRect(img.rect(), sky);
    // Faint letters in the background, like a page of a spelling book.
    QFont faint(QStringLiteral("DejaVu Serif"));
    faint.setPixelSize(13);
    p.setFont(faint);
    p.setPen(QColor(0x2E, 0x52, 0x9E));
    const QString letters = QStringLiteral("AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZzÄäÖöÜüß");
    int k = 0;
    for (int y = 12; y < 76; y += 16)
        for (int x = (y / 16) % 2 * 9; x < 300; x += 18)
            p.drawText(QPointF(x, y), letters.mid(k++ % letters.size(), 1));
    p.fillRect(QRectF(0, 0, 291, 70), QColor(0x12, 0x2B, 0x63, 60));
    drawBook(p, QRectF(16, 14, 62, 42), 2.6);
    QFont title(QStringLiteral("URW Gothic"));
    title.setPixelSize(44);
    title.setWeight(QFont::DemiBold);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(92, 0, 199, 64), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Wortava"));
    p.setPen(QPen(QColor(255, 255, 255, 200), 1.5));
    p.drawLine(QPointF(94, 58), QPointF(276, 58));
    return img;
}

// The emblem drawn pixel by pixel, since at 16 and 32 px a scaled drawing turns to mush.
// '.' transparent, 'n' navy, 'w' white.
const char* const kIcon32[] = {
    "..nnnnnnnnnnnnnnnnnnnnnnnnnnnn..", ".nnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.",
    "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn",
    "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn",
    "nnnnnnwwwwwwnnnnnnnnwwwwwwnnnnnn", "nnnnwwnnnnnnwwnnnnwwnnnnnnwwnnnn",
    "nnnwnnnnnnnnnnwnnwnnnnnnnnnnwnnn", "nnnwnnnnnnnnnnnwwnnnnnnnnnnnwnnn",
    "nnnwnnnnnnnnnnnwwnnnnnnnnnnnwnnn", "nnnwnnnnnnnnnnnwwnnnnnnnnnnnwnnn",
    "nnnwnnwwwwwwwnnwwnnwwwwwwwnnwnnn", "nnnwnnnnnnnnnnnwwnnnnnnnnnnnwnnn",
    "nnnwnnnnnnnnnnnwwnnnnnnnnnnnwnnn", "nnnwnnwwwwwwwnnwwnnwwwwwwwnnwnnn",
    "nnnwnnnnnnnnnnnwwnnnnnnnnnnnwnnn", "nnnwnnnnnnnnnnnwwnnnnnnnnnnnwnnn",
    "nnnwnnwwwwwwwnnwwnnwwwwwwwnnwnnn", "nnnwnnnnnnnnnnnwwnnnnnnnnnnnwnnn",
    "nnnwnnnnnnnnnnnwwnnnnnnnnnnnwnnn", "nnnwnnwwwwwwwnnwwnnwwwwwwwnnwnnn",
    "nnnwnnnnnnnnnnnwwnnnnnnnnnnnwnnn", "nnnwwwwwwnnnnnnwwnnnnnnwwwwwwnnn",
    "nnnnnnnnnwwwwnnwwnnwwwwnnnnnnnnn", "nnnnnnnnnnnnnwwwwwwnnnnnnnnnnnnn",
    "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn",
    "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn",
    ".nnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.", "..nnnnnnnnnnnnnnnnnnnnnnnnnnnn..",
};
const char* const kIcon16[] = {
    ".nnnnnnnnnnnnnn.", "nnnnnnnnnnnnnnnn", "nnnnnnnnnnnnnnnn", "nnwwwwnnnnwwwwnn",
    "nwnnnnwnnwnnnnwn", "nwnnnnnwwnnnnnwn", "nwnnnnnwwnnnnnwn", "nwnwwwnwwnwwwnwn",
    "nwnnnnnwwnnnnnwn", "nwnwwwnwwnwwwnwn", "nwnnnnnwwnnnnnwn", "nwnnnnnwwnnnnnwn",
    "nwwwwnnwwnnwwwwn", "nnnnnwwwwwwnnnnn", "nnnnnnnnnnnnnnnn", ".nnnnnnnnnnnnnn.",
};

QImage drawIcon(int size) {
    const char* const* rows = size == 32 ? kIcon32 : kIcon16;
    QImage img(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const char c = rows[y][x];
            img.setPixel(x, y, c == 'w' ? kVga[15] : c == 'n' ? kVga[4] : 0u);
        }
    return img;
}

QByteArray encodeBmp24(const QImage& image) {
    const int w = image.width(), h = image.height();
    const int stride = (w * 3 + 3) & ~3;
    const quint32 pixels = static_cast<quint32>(stride * h);
    QByteArray out;
    out.append("BM", 2);
    put32(out, 14 + 40 + pixels);
    put32(out, 0);
    put32(out, 14 + 40);
    putBitmapInfoHeader(out, w, h, 24, pixels);
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < w; ++x) {
            const QRgb c = image.pixel(x, y);
            row[3 * x] = static_cast<char>(qBlue(c));
            row[3 * x + 1] = static_cast<char>(qGreen(c));
            row[3 * x + 2] = static_cast<char>(qRed(c));
        }
        out += row;
    }
    return out;
}

QByteArray encodeJpeg(const QImage& image, int quality) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(false);
    writer.setOptimizedWrite(false);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888)))
        return {};
    return out;
}

QByteArray encodeIco(const std::vector<QImage>& images) {
    std::vector<QByteArray> bodies;
    for (const QImage& img : images) {
        const int n = img.width();
        const int xorStride = (n / 2 + 3) & ~3, andStride = ((n + 7) / 8 + 3) & ~3;
        QByteArray body;
        // Height counts the colour bitmap and the mask together.
        putBitmapInfoHeader(body, n, 2 * n, 4, static_cast<quint32>((xorStride + andStride) * n));
        for (QRgb c : kVga) {
            const char bgr0[4] = {static_cast<char>(qBlue(c)), static_cast<char>(qGreen(c)),
                                  static_cast<char>(qRed(c)), 0};
            body.append(bgr0, 4);
        }
        for (int y = n - 1; y >= 0; --y) {
            QByteArray row(xorStride, '\0');
            for (int x = 0; x < n; ++x) {
                const QRgb c = img.pixel(x, y);
                const int index = qAlpha(c) < 128 ? 0 : nearestVga(c);
                row[x / 2] = static_cast<char>(row[x / 2] | (x % 2 == 0 ? index << 4 : index));
            }
            body += row;
        }
        for (int y = n - 1; y >= 0; --y) {
            QByteArray row(andStride, '\0');
            for (int x = 0; x < n; ++x)
                if (qAlpha(img.pixel(x, y)) < 128)
                    row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
            body += row;
        }
        bodies.push_back(body);
    }
    QByteArray out;
    put16(out, 0);
    put16(out, 1);
    put16(out, static_cast<quint16>(images.size()));
    quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int n = images[i].width();
        out.append(static_cast<char>(n));
        out.append(static_cast<char>(n));
        out.append(static_cast<char>(16)); // colours
        out.append('\0');
        put16(out, 1); // planes
        put16(out, 4); // bits per pixel
        put32(out, static_cast<quint32>(bodies[i].size()));
        put32(out, offset);
        offset += static_cast<quint32>(bodies[i].size());
    }
    for (const QByteArray& b : bodies)
        out += b;
    return out;
}

} // namespace demoassets
