// SPDX-License-Identifier: EUPL-1.2
// Build helper: the largest picture of the program's .ico as PNG, for the desktop entry.
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <cstdio>

namespace {

// Used while resources/ has no icon yet: a plain "W" tile, never a missing file.
QImage plainIcon() {
    QImage img(64, 64, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x1f, 0x5f, 0xa8));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF w[] = {{14, 18}, {23, 46}, {32, 26}, {41, 46}, {50, 18}};
    p.drawPolyline(w, 5);
    return img;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv); // enough for the image plugins; no display needed
    if (argc < 2 || argc > 3) {
        std::fputs("usage: wortava_icon_png OUT.png [IN.ico]\n", stderr);
        return 2;
    }
    QImage best;
    if (argc == 3) {
        QImageReader reader(QString::fromLocal8Bit(argv[2]));
        for (int i = 0; i < qMax(1, reader.imageCount()); ++i) {
            if (i > 0 && !reader.jumpToImage(i))
                break;
            const QImage img = reader.read();
            if (!img.isNull() && img.width() * img.height() > best.width() * best.height())
                best = img;
        }
        if (best.isNull()) {
            std::fprintf(stderr, "cannot read %s: %s\n", argv[2],
                         reader.errorString().toLocal8Bit().constData());
            return 1;
        }
    } else {
        best = plainIcon();
    }
    if (!best.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
