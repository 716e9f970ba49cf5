// SPDX-License-Identifier: EUPL-1.2
// Regenerates the demo pictures and the program's own pictures:
//   wortava-demo-assets BILDER_DIR RESOURCES_DIR
// The outputs are committed; run this only after changing a drawing.
#include "ModernPictures.h"
#include "Pictures.h"
#include "Raster.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: wortava-demo-assets BILDER_DIR RESOURCES_DIR\n");
        return 2;
    }
    const QDir bilder(args[1]);
    bool ok = true;
    for (const demoassets::Picture& p : demoassets::pictures()) {
        demoassets::WmfWriter w(demoassets::kPictureSize, demoassets::kPictureSize);
        p.draw(w);
        ok = writeFile(bilder.filePath(QString::fromLatin1(p.name) + QStringLiteral(".wmf")), w.finish()) &&
             ok;
    }
    for (const demoassets::SvgPicture& p : demoassets::svgPictures())
        ok = writeFile(bilder.filePath(QString::fromLatin1(p.name) + QStringLiteral(".svg")), p.draw()) && ok;
    ok = demoassets::drawRocket().save(
             bilder.filePath(QString::fromLatin1(demoassets::kPngPictureName) + QStringLiteral(".png")),
             "PNG") &&
         ok;
    ok = writeFile(bilder.filePath(QStringLiteral("unbenannt.bmp")),
                   demoassets::encodeBmp24(demoassets::drawPlaceholder())) &&
         ok;

    const QDir resources(args[2]);
    const QByteArray banner = demoassets::encodeJpeg(demoassets::drawBanner(), 98);
    ok = !banner.isEmpty() && writeFile(resources.filePath(QStringLiteral("banner.jpg")), banner) && ok;
    const QByteArray icon = demoassets::encodeIco({demoassets::drawIcon(32), demoassets::drawIcon(16)});
    ok = writeFile(resources.filePath(QStringLiteral("wortava.ico")), icon) && ok;
    return ok ? 0 : 1;
}
