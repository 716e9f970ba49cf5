#include "platform/Picture.h"

#include <QImageReader>

namespace wortava {

QImage loadPicture(const QString& path, qreal devicePixelRatio, QString* error)
{
    QImageReader reader(path);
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
