// SPDX-License-Identifier: EUPL-1.2
// wortava-wmf2png: renders a question picture (Windows Metafile, SVG, PNG, JPEG, BMP) to PNG as the
// program draws it, metafiles with the program's own renderer.
#include "CommandLine.h"
#include "platform/pictures/Picture.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

void complain(const QString& text) {
    std::fprintf(stderr, "wortava-wmf2png: %s\n", qPrintable(text));
}

constexpr int kMaxThreads = 4;

struct Options {
    double scale = 1.0;
    bool transparent = false;
};

// One picture: an empty text when it was written, otherwise why it could not be read, drawn or
// written. Safe to run for several pictures at once.
QString convertFile(const QString& input, const QString& output, const Options& options) {
    QString error;
    const QImage image = wortava::pictures::renderPicture(
        input, options.scale, options.transparent ? QColor(Qt::transparent) : QColor(Qt::white), &error);
    if (image.isNull())
        return QStringLiteral("%1: %2").arg(input, error);
    // Opaque output needs no alpha channel, and light compression: encoding is most of a command's time.
    const QImage out = options.transparent ? image : image.convertToFormat(QImage::Format_RGB32);
    if (!out.save(output, "PNG", 80))
        return QStringLiteral("%1: kann nicht geschrieben werden").arg(output);
    return {};
}

int report(const QString& failure) {
    if (failure.isEmpty())
        return 0;
    complain(failure);
    return 1;
}

// The name a picture gets in the output folder: its own, with ".png" for its extension.
QString outputName(const QString& input) {
    const QString name = QFileInfo(input).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot > 0 ? name.left(dot) : name) + QStringLiteral(".png");
}

constexpr int kExitUsage = 2;

int run(const QStringList& arguments) {
    wortava::cli::CommandLine cl(QStringLiteral("wortava-wmf2png"),
                                 QStringLiteral("EINGABE AUSGABE.png [--scale S] [--transparent]\n"
                                                "-o ORDNER EINGABE ... [--scale S] [--transparent]"),
                                 kExitUsage);
    QCommandLineParser& parser = cl.parser();
    parser.setApplicationDescription(
        QStringLiteral("Zeichnet ein Bild wie das Programm (Metadateien mit dem eigenen Zeichner) als PNG.\n"
                       "EINGABE ist ein Bild: .wmf, .svg, .png, .jpg, .bmp (erkannt am Inhalt)."));
    const QCommandLineOption outOption(QStringLiteral("o"),
                                       QStringLiteral("Jede Eingabe als ORDNER/NAME.png (NAME ohne Endung)."),
                                       QStringLiteral("ORDNER"));
    const QCommandLineOption scaleOption(QStringLiteral("scale"),
                                         QStringLiteral("In S-facher Größe zeichnen (Standard 1)."),
                                         QStringLiteral("S"));
    const QCommandLineOption transparentOption(QStringLiteral("transparent"),
                                               QStringLiteral("Durchsichtiger statt weißer Hintergrund."));
    parser.addOptions({outOption, scaleOption, transparentOption});
    cl.setEpilogue(QStringLiteral("Rückgabewerte: 0 geschrieben, 1 ein Bild ließ sich nicht lesen, zeichnen "
                                  "oder schreiben, 2 falscher Aufruf."));
    if (const std::optional<int> done = cl.parse(arguments))
        return *done;
    Options options;
    options.transparent = parser.isSet(transparentOption);
    if (parser.isSet(scaleOption)) {
        bool ok = false;
        options.scale = parser.value(scaleOption).toDouble(&ok);
        if (!ok || !(options.scale > 0) || options.scale > 64) {
            complain(QStringLiteral("--scale braucht eine Zahl größer 0 und höchstens 64"));
            return kExitUsage;
        }
    }
    const QStringList files = parser.positionalArguments();
    if (parser.values(outOption).size() > 1)
        return cl.usageError(QStringLiteral("-o steht mehr als einmal."));
    if (!parser.isSet(outOption)) {
        if (files.size() != 2)
            return cl.usageError(QStringLiteral("eine Eingabe und eine Ausgabe werden gebraucht."));
        return report(convertFile(files[0], files[1], options));
    }
    const QString outDir = parser.value(outOption);
    if (files.isEmpty())
        return cl.usageError(QStringLiteral("nach -o ORDNER fehlt die Eingabe."));
    if (!QFileInfo(outDir).isDir()) {
        complain(QStringLiteral("%1: kein Ordner").arg(outDir));
        return kExitUsage;
    }
    // Two inputs of the same name would write one output twice: refuse before writing anything.
    QSet<QString> names;
    for (const QString& f : files) {
        if (names.contains(outputName(f))) {
            complain(QStringLiteral("%1: eine andere Eingabe ergibt schon %2").arg(f, outputName(f)));
            return kExitUsage;
        }
        names.insert(outputName(f));
    }
    // The pictures are independent: a few threads draw and encode them, the messages keep the
    // order of the inputs.
    QThreadPool pool;
    pool.setMaxThreadCount(std::min(QThread::idealThreadCount(), kMaxThreads));
    std::vector<QString> failures(static_cast<std::size_t>(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i)
        pool.start([&, i] {
            failures[static_cast<std::size_t>(i)] =
                convertFile(files[i], QDir(outDir).filePath(outputName(files[i])), options);
        });
    pool.waitForDone();
    int result = 0;
    for (const QString& f : failures)
        result = std::max(result, report(f));
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int result = run(app.arguments());
    // Every output file is closed by now; tearing down Qt would only release the font
    // configuration, which costs more than the drawing of a small picture.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(result);
}
