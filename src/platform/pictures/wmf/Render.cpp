// SPDX-License-Identifier: EUPL-1.2
#include "platform/pictures/wmf/Render.h"

#include "platform/pictures/wmf/Player.h"

#include <cmath>

namespace wortava::wmf {

namespace {
// The output image stays within this many pixels whatever scale is asked for.
constexpr qint64 kMaxOutputPixels = 64LL * 1024 * 1024;
} // namespace

bool render(const Metafile& file, QPainter& painter, const QRectF& target, QString* error,
            const std::atomic<bool>* cancel, qint64* workUnits) {
    const QSizeF frame = file.frame().size;
    QTransform toTarget =
        QTransform::fromScale(target.width() / frame.width(), target.height() / frame.height()) *
        QTransform::fromTranslate(target.left(), target.top());
    return playMetafile(file, painter, toTarget * painter.worldTransform(), error, cancel, workUnits);
}

QImage renderImage(const Metafile& file, qreal scale, const QColor& background, QString* error,
                   const std::atomic<bool>* cancel) {
    if (!(scale > 0) || !std::isfinite(scale)) {
        if (error)
            *error = QStringLiteral("ungültiger Maßstab");
        return {};
    }
    const QSize natural = file.naturalSize();
    const qint64 w = std::max<qint64>(1, std::llround(natural.width() * scale));
    const qint64 h = std::max<qint64>(1, std::llround(natural.height() * scale));
    if (w * h > kMaxOutputPixels || w > 32767 || h > 32767) {
        if (error)
            *error = QStringLiteral("Bild zu groß");
        return {};
    }
    QImage image(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("kein Speicher für das Bild");
        return {};
    }
    image.fill(background);
    bool ok;
    {
        QPainter painter(&image);
        ok = render(file, painter, QRectF(0, 0, double(w), double(h)), error, cancel);
    }
    if (!ok)
        return {};
    image.setDevicePixelRatio(scale);
    return image;
}

QImage renderImage(const QByteArray& bytes, qreal scale, const QColor& background, QString* error,
                   const std::atomic<bool>* cancel) {
    const auto file = Metafile::parse(bytes, error);
    if (!file)
        return {};
    return renderImage(*file, scale, background, error, cancel);
}

} // namespace wortava::wmf
