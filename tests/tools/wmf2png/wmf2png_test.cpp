// SPDX-License-Identifier: EUPL-1.2
#include "WmfWriter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "testsupport.h"

namespace {

int runTool(const QStringList& args, QString* err = nullptr) {
    QProcess p;
    p.start(QStringLiteral(WORTAVA_BIN_DIR "/wortava-wmf2png"), args);
    if (!p.waitForFinished(60000))
        return -1;
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

TEST(Wmf2Png, ExitCodesAndOutput) {
    if (!QFile::exists(QStringLiteral(WORTAVA_BIN_DIR "/wortava-wmf2png")))
        GTEST_SKIP() << "wortava-wmf2png not built";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WmfWriter w;
    w.placeable(0, 0, 100, 50, 96).solid(Qt::red).rectangle(0, 0, 50, 50);
    const QString in = dir.filePath(QStringLiteral("bild.wmf"));
    testsupport::writeFile(in, w.finish());
    testsupport::writeFile(dir.filePath(QStringLiteral("kaputt.wmf")), QByteArray("kein Bild"));
    const QString out = dir.filePath(QStringLiteral("bild.png"));

    QString err;
    EXPECT_EQ(runTool({}), 2);
    EXPECT_EQ(runTool({in, out, QStringLiteral("--scale"), QStringLiteral("0")}), 2);
    EXPECT_EQ(runTool({in, out, QStringLiteral("--unbekannt")}), 2);
    EXPECT_EQ(runTool({dir.filePath(QStringLiteral("fehlt.wmf")), out}, &err), 1);
    EXPECT_FALSE(err.isEmpty());
    EXPECT_EQ(runTool({dir.filePath(QStringLiteral("kaputt.wmf")), out}, &err), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("kaputt.wmf"))) << qPrintable(err);

    ASSERT_EQ(runTool({in, out}), 0);
    QImage white(out);
    EXPECT_EQ(white.size(), QSize(100, 50));
    EXPECT_EQ(white.pixelColor(75, 25), QColor(Qt::white));
    EXPECT_EQ(white.pixelColor(25, 25), QColor(Qt::red));

    ASSERT_EQ(
        runTool({in, out, QStringLiteral("--scale"), QStringLiteral("2"), QStringLiteral("--transparent")}),
        0);
    QImage clear(out);
    EXPECT_EQ(clear.size(), QSize(200, 100));
    EXPECT_EQ(clear.pixelColor(150, 50).alpha(), 0);
}

TEST(Wmf2Png, PreviewsEveryPictureFormatAsTheProgramDrawsIt) {
    if (!QFile::exists(QStringLiteral(WORTAVA_BIN_DIR "/wortava-wmf2png")))
        GTEST_SKIP() << "wortava-wmf2png not built";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString svg = dir.filePath(QStringLiteral("katze.svg"));
    testsupport::writeFile(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\">"
                                "<rect width=\"20\" height=\"30\" fill=\"#ff0000\"/></svg>");
    QImage half(40, 30, QImage::Format_ARGB32);
    half.fill(Qt::transparent);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 20; ++x)
            half.setPixelColor(x, y, Qt::red);
    const QString png = dir.filePath(QStringLiteral("fisch.png"));
    ASSERT_TRUE(half.save(png, "PNG"));
    const QString jpg = dir.filePath(QStringLiteral("vogel.jpg"));
    ASSERT_TRUE(half.convertToFormat(QImage::Format_RGB32).save(jpg, "JPEG", 100));
    const QString out = dir.filePath(QStringLiteral("out.png"));
    for (const QString& in : {svg, png}) {
        SCOPED_TRACE(in.toStdString());
        ASSERT_EQ(runTool({in, out, QStringLiteral("--scale"), QStringLiteral("2")}), 0);
        const QImage image(out);
        EXPECT_EQ(image.size(), QSize(80, 60));
        EXPECT_EQ(image.pixelColor(10, 30), QColor(Qt::red));
        EXPECT_EQ(image.pixelColor(70, 30), QColor(Qt::white)) << "transparent parts on white";
    }
    ASSERT_EQ(runTool({jpg, out}), 0);
    EXPECT_EQ(QImage(out).size(), QSize(40, 30));
    QString err;
    testsupport::writeFile(dir.filePath(QStringLiteral("gross.svg")),
                           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><g id=\"a\">"
                           "<use href=\"#a\"/></g></svg>");
    EXPECT_EQ(runTool({dir.filePath(QStringLiteral("gross.svg")), out}, &err), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("gross.svg"))) << qPrintable(err);
}

// Many pictures in one call: each gets its own name in the folder, a bad one fails alone.
TEST(Wmf2Png, ManyFilesIntoAFolder) {
    if (!QFile::exists(QStringLiteral(WORTAVA_BIN_DIR "/wortava-wmf2png")))
        GTEST_SKIP() << "wortava-wmf2png not built";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("aus")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("b")));
    const QString out = dir.filePath(QStringLiteral("aus"));
    WmfWriter w;
    w.placeable(0, 0, 40, 20, 96).solid(Qt::blue).rectangle(0, 0, 20, 20);
    const QByteArray picture = w.finish();
    const QString a = dir.filePath(QStringLiteral("eins.wmf")),
                  b = dir.filePath(QStringLiteral("b/zwei.WMF"));
    const QString broken = dir.filePath(QStringLiteral("kaputt.wmf"));
    testsupport::writeFile(a, picture);
    testsupport::writeFile(b, picture);
    testsupport::writeFile(broken, QByteArray("kein Bild"));
    const auto produced = [&](const char* name) { return QImage(QDir(out).filePath(QLatin1String(name))); };

    ASSERT_EQ(runTool({QStringLiteral("-o"), out, a, b}), 0);
    EXPECT_EQ(produced("eins.png").size(), QSize(40, 20));
    EXPECT_EQ(produced("zwei.png").pixelColor(10, 10), QColor(Qt::blue));

    QFile::remove(QDir(out).filePath(QStringLiteral("eins.png")));
    QString err;
    EXPECT_EQ(runTool({QStringLiteral("-o"), out, broken, a}, &err), 1) << "one failure fails the call";
    EXPECT_TRUE(err.contains(QStringLiteral("kaputt.wmf"))) << qPrintable(err);
    EXPECT_FALSE(produced("eins.png").isNull()) << "the files after a failed one are still written";

    const struct {
        const char* why;
        QStringList args;
    } refused[] = {
        {"no input", {QStringLiteral("-o"), out}},
        {"no folder after -o", {a, QStringLiteral("-o")}},
        {"the folder is missing", {QStringLiteral("-o"), dir.filePath(QStringLiteral("fehlt")), a}},
        {"two inputs give one output",
         {QStringLiteral("-o"), out, a, dir.filePath(QStringLiteral("x/eins.wmf"))}},
    };
    for (const auto& r : refused)
        EXPECT_EQ(runTool(r.args), 2) << r.why;
}

// Qt's reader messages come in German, as in the program, and so do the system's reasons.
TEST(Wmf2Png, QtsAndTheSystemsReasonsAreGerman) {
    if (!QFile::exists(QStringLiteral(WORTAVA_BIN_DIR "/wortava-wmf2png")))
        GTEST_SKIP() << "wortava-wmf2png not built";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString svg = dir.filePath(QStringLiteral("kaputt.svg"));
    testsupport::writeFile(svg, QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"><g></svg>"));
    QString err;
    EXPECT_EQ(runTool({svg, dir.filePath(QStringLiteral("a.png"))}, &err), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("kaputt.svg"))) << qPrintable(err);
    EXPECT_FALSE(err.contains(QStringLiteral("mismatch"))) << qPrintable(err);
    EXPECT_TRUE(err.contains(QStringLiteral("Elemente"))) << qPrintable(err);
    EXPECT_EQ(
        runTool({dir.filePath(QStringLiteral("fehlt.wmf")), dir.filePath(QStringLiteral("b.png"))}, &err), 1);
    EXPECT_FALSE(err.contains(QStringLiteral("No such file"))) << qPrintable(err);
}
