// SPDX-License-Identifier: EUPL-1.2
#include "platform/pictures/Picture.h"
#include "platform/text/Files.h"
#include "platform/text/SystemErrors.h"

#include "platform/pictures/PictureFormats.h"
#include "platform/pictures/wmf/Render.h"

#include <QFile>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wortava::pictures {

namespace {

bool failWith(QString* error, const QString& reason) {
    if (error)
        *error = reason;
    return false;
}

// The factor that shrinks `natural` into `fit`; 1 when it fits already or no fit is asked for.
double shrinkFactor(QSizeF natural, QSize fit) {
    if (fit.isEmpty() || natural.isEmpty())
        return 1.0;
    return std::min({1.0, fit.width() / natural.width(), fit.height() / natural.height()});
}

QImage onBackground(QImage image, const QColor& background) {
    if (background.alpha() == 0 || image.isNull() || !image.hasAlphaChannel())
        return image;
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(image.devicePixelRatio());
    out.fill(background);
    QPainter painter(&out);
    painter.drawImage(QPointF(0, 0), image);
    return out;
}

// A bitmap larger than the box, read at up to the device's pixels for the box and given the ratio that
// makes it fit: a photo stays sharp at ratio 2, one between the box and twice its size keeps its pixels.
QImage fittedRaster(QIODevice* file, const PictureOptions& options, QString* error) {
    const qreal ratio = std::max<qreal>(1.0, options.devicePixelRatio);
    const QSize devicePixels(qMax(1, qFloor(options.box.width() * ratio)),
                             qMax(1, qFloor(options.box.height() * ratio)));
    QImage image = pictures::readRaster(file, error, devicePixels);
    if (image.width() > options.box.width() || image.height() > options.box.height())
        image.setDevicePixelRatio(std::max(double(image.width()) / options.box.width(),
                                           double(image.height()) / options.box.height()));
    return image;
}

// `scaleRaster`: a bitmap is scaled to the ratio too (the preview tool's output); otherwise one image
// pixel stays one pixel at 96 dpi and the picture box's painter scales it to the device.
QImage decode(const QString& path, const PictureOptions& options, const QColor& background, bool scaleRaster,
              QString* error) {
    QFile file;
    if (!openRegularFile(path, file, error))
        return {};
    // Metafiles are known by their content; a picture named .wmf may well be a bitmap and the reverse.
    const QByteArray head = file.peek(1024);
    if (wmf::Metafile::looksLikeMetafile(head)) {
        if (file.size() > wmf::Limits::maxFileBytes) {
            failWith(error, QStringLiteral("Datei zu groß"));
            return {};
        }
        const auto metafile = wmf::Metafile::parse(file.readAll(), error);
        if (!metafile)
            return {};
        const double shrink = shrinkFactor(metafile->naturalSize(), options.fitInto);
        QImage image =
            wmf::renderImage(*metafile, options.devicePixelRatio * shrink, background, error, options.cancel);
        if (!image.isNull())
            image.setDevicePixelRatio(options.devicePixelRatio);
        return image;
    }
    pictures::SvgSniff svg = pictures::sniffSvg(head);
    if (svg == pictures::SvgSniff::More) // a long prologue: a licence comment, an internal DTD
        svg = pictures::sniffSvg(file.peek(pictures::Limits::maxSvgBytes));
    // Still undecided at the cap: the SVG reader gives the reason.
    if (svg != pictures::SvgSniff::No) {
        if (file.size() > pictures::Limits::maxSvgBytes) {
            failWith(error, QStringLiteral("Datei zu groß"));
            return {};
        }
        return pictures::renderSvg(file.readAll(), options.devicePixelRatio, background, error,
                                   options.box.isEmpty() ? options.fitInto : options.box, options.shown);
    }
    if (!options.box.isEmpty())
        return onBackground(fittedRaster(&file, options, error), background);
    QImage image = pictures::readRaster(&file, error, options.fitInto);
    if (scaleRaster && !image.isNull() && options.devicePixelRatio != 1.0) {
        const qreal scale = options.devicePixelRatio;
        const QSize size(std::max(1, qRound(image.width() * scale)),
                         std::max(1, qRound(image.height() * scale)));
        if (qint64(size.width()) * size.height() > pictures::Limits::maxOutputPixels) {
            failWith(error, QStringLiteral("Bild zu groß"));
            return {};
        }
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        image.setDevicePixelRatio(scale);
    }
    return onBackground(image, background);
}

} // namespace

QImage boxView(const QImage& picture, QSize box) {
    const qreal ratio = picture.devicePixelRatio();
    const QSize pixels(qMin(picture.width(), qCeil(box.width() * ratio)),
                       qMin(picture.height(), qCeil(box.height() * ratio)));
    if (picture.isNull() || pixels == picture.size())
        return picture;
    QImage view = picture.copy(QRect(QPoint(0, 0), pixels));
    view.setDevicePixelRatio(ratio);
    return view;
}

QImage loadPicture(const QString& path, const PictureOptions& options, QString* error) {
    return decode(path, options, Qt::transparent, false, error);
}

QImage loadPicture(const QString& path, qreal devicePixelRatio, QString* error) {
    PictureOptions options;
    options.devicePixelRatio = devicePixelRatio;
    return loadPicture(path, options, error);
}

QImage renderPicture(const QString& path, qreal scale, const QColor& background, QString* error) {
    PictureOptions options;
    options.devicePixelRatio = scale;
    return decode(path, options, background, true, error);
}

} // namespace wortava::pictures
