// SPDX-License-Identifier: EUPL-1.2
// Parses any input as a metafile and, when it parses, draws it into a small image.
#include "platform/pictures/wmf/Render.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

namespace {
QGuiApplication* g_app = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    g_app = new QGuiApplication(*argc, *argv); // lives for the whole run: fonts need it
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto file = wortava::wmf::Metafile::parse(QByteArray(bytes.constData(), bytes.size()));
    if (!file)
        return 0;
    // At the natural size, as the quiz draws it, up to 1024 pixels a side: the work a file causes grows
    // with the pixels it reaches, so a smaller image would hide slow inputs.
    const QSize natural = file->naturalSize();
    const double scale = std::min(1.0, 1024.0 / std::max(natural.width(), natural.height()));
    const QSize out(std::max(1, int(natural.width() * scale)), std::max(1, int(natural.height() * scale)));
    QImage image(out, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    wortava::wmf::render(*file, painter, QRectF(QPointF(0, 0), QSizeF(out)));
    return 0;
}
