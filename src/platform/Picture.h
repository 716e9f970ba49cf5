#pragma once

#include <QImage>
#include <QString>

namespace wortava {

// Loads a picture file for a picture box: a Windows Metafile through our renderer (by content: placeable key
// or a valid standard header, whatever the extension), anything else (BMP, JPEG, ...) through Qt's image
// readers. Returns a null QImage on any failure, with a short reason in *error when given. The image's
// devicePixelRatio is set to `devicePixelRatio`, so its logical size is the picture's natural size at 96 dpi.
QImage loadPicture(const QString& path, qreal devicePixelRatio = 1.0, QString* error = nullptr);

} // namespace wortava
