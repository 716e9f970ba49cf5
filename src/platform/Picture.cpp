#include "platform/Picture.h"

#include "platform/wmf/Render.h"

#include <QFile>
#include <QImageReader>

namespace wortava {

QImage loadPicture(const QString& path, qreal devicePixelRatio, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return {};
    }
    // Metafiles are known by their content; a picture named .wmf may well be a bitmap and the reverse.
    const QByteArray head = file.peek(64);
    if (wmf::Metafile::looksLikeMetafile(head)) {
        if (file.size() > wmf::Limits::maxFileBytes) {
            if (error)
                *error = QStringLiteral("Datei zu groß");
            return {};
        }
        return wmf::renderImage(file.readAll(), devicePixelRatio, Qt::transparent, error);
    }
    QImageReader reader(&file);
    QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = reader.errorString();
        return {};
    }
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

} // namespace wortava
