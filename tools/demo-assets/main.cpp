// Regenerates the demo pictures and the program's own pictures:
//   wortava-demo-assets BILDER_DIR RESOURCES_DIR
// The outputs are committed; run this only after changing a drawing.
#include "Pictures.h"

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
    return ok ? 0 : 1;
}
