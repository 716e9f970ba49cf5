// SPDX-License-Identifier: EUPL-1.2
// SVG, PNG and JPEG pictures beside the metafiles: natural sizes, the caps, and what an SVG may not load.
#include "platform/pictures/Picture.h"
#include "platform/pictures/PictureFormats.h"
#include "platform/pictures/PictureLookup.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <random>

using namespace wortava;

namespace {

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);

QByteArray svg(const QByteArray& rootAttributes, const QByteArray& body) {
    return "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" " +
           rootAttributes + ">" + body + "</svg>\n";
}

quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : bytes) {
        crc ^= static_cast<quint8>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray chunk(const QByteArray& type, const QByteArray& data) {
    char be[4];
    QByteArray out;
    qToBigEndian(quint32(data.size()), be);
    out.append(be, 4);
    out.append(type + data);
    qToBigEndian(crc32(type + data), be);
    out.append(be, 4);
    return out;
}

// A PNG whose header claims the given size, with a token of pixel data behind it: enough for a reader
// to ask for the memory.
QByteArray pngHeaderOnly(quint32 width, quint32 height) {
    QByteArray ihdr("IHDR");
    char be[4];
    qToBigEndian(width, be);
    ihdr.append(be, 4);
    qToBigEndian(height, be);
    ihdr.append(be, 4);
    ihdr.append("\x08\x06\x00\x00\x00", 5); // 8 bit RGBA
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr.mid(4)) +
           chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", {});
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes;
}

QImage filled(QSize size, const QColor& color, QImage::Format format = QImage::Format_RGB32) {
    QImage image(size, format);
    image.fill(color);
    return image;
}

bool near(const QColor& a, const QColor& b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

int countNear(const QImage& image, const QColor& color) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += near(image.pixelColor(x, y), color) ? 1 : 0;
    return n;
}

class PictureFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString put(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        testsupport::writeFile(path, bytes);
        return path;
    }
    QTemporaryDir dir;
};

struct SizeCase {
    const char* name;
    QByteArray root;
    QSizeF natural; // logical pixels
};

class SvgSizes : public PictureFiles, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SvgSizes, AnSvgIsDrawnAtItsNaturalSizeCrispAtTheDeviceRatio) {
    const SizeCase& c = GetParam();
    const QString path =
        put("bild.svg", svg(c.root, "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"red\"/>"));
    QString error;
    const QImage one = pictures::loadPicture(path, 1.0, &error);
    ASSERT_FALSE(one.isNull()) << error.toStdString();
    EXPECT_EQ(one.deviceIndependentSize(), c.natural);
    const QImage two = pictures::loadPicture(path, 2.0, &error);
    ASSERT_FALSE(two.isNull()) << error.toStdString();
    EXPECT_EQ(two.devicePixelRatio(), 2.0);
    EXPECT_EQ(two.size(), (c.natural * 2).toSize()) << "drawn at the device's pixels, not scaled up";
    EXPECT_TRUE(near(one.pixelColor(2, 2), kRed)) << "top-left placement";
    EXPECT_EQ(one.pixelColor(one.width() - 1, one.height() - 1).alpha(), 0)
        << "transparent where nothing is drawn";
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, SvgSizes,
    ::testing::Values(
        SizeCase{"pixels", "width=\"120\" height=\"80\"", {120, 80}},
        SizeCase{"pxUnits", "width=\"120px\" height=\"80px\"", {120, 80}},
        SizeCase{"inchesAt96", "width=\"1in\" height=\"0.5in\"", {96, 48}},
        SizeCase{"millimetres", "width=\"25.4mm\" height=\"50.8mm\"", {96, 192}},
        SizeCase{"viewBoxOnly", "viewBox=\"0 0 150 60\"", {150, 60}},
        SizeCase{"widthAndViewBox", "width=\"100\" viewBox=\"0 0 50 25\"", {100, 50}},
        SizeCase{"percentFallsToViewBox", "width=\"100%\" height=\"100%\" viewBox=\"0 0 70 40\"", {70, 40}}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(PictureFiles, AnSvgWithAViewBoxScalesItsContentOntoTheNaturalSize) {
    // The view box is 10 units wide on 100 pixels: the 5-unit square covers half of the picture.
    const QString path = put("z.svg", svg("width=\"100\" height=\"100\" viewBox=\"0 0 10 10\"",
                                          "<rect width=\"5\" height=\"5\" fill=\"red\"/>"));
    const QImage image = pictures::loadPicture(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(near(image.pixelColor(45, 45), kRed));
    EXPECT_EQ(image.pixelColor(55, 55).alpha(), 0);
}

TEST_F(PictureFiles, AnSvgLoadsNothingFromOutsideItsFile) {
    // A red picture beside the SVG, named relatively, absolutely and as a URL; a data: picture is inside.
    const QString secret = put("geheim.png", encoded(filled({40, 40}, kRed), "PNG"));
    const QByteArray inlineGreen = encoded(filled({10, 10}, kGreen), "PNG").toBase64();
    const QString path = put(
        "aussen.svg",
        svg("width=\"200\" height=\"60\"",
            "<image x=\"0\" y=\"0\" width=\"40\" height=\"40\" xlink:href=\"geheim.png\"/>"
            "<image x=\"40\" y=\"0\" width=\"40\" height=\"40\" href=\"" +
                secret.toUtf8() +
                "\"/>"
                "<image x=\"80\" y=\"0\" width=\"40\" height=\"40\" xlink:href=\"file://" +
                secret.toUtf8() +
                "\"/>"
                "<use x=\"120\" xlink:href=\"other.svg#thing\"/>"
                "<script>document.write('x')</script>"
                "<image x=\"160\" y=\"0\" width=\"10\" height=\"10\" xlink:href=\"data:image/png;base64," +
                inlineGreen + "\"/>"));
    QString error;
    const QImage image = pictures::loadPicture(path, 1.0, &error);
    ASSERT_FALSE(image.isNull()) << error.toStdString();
    EXPECT_EQ(countNear(image, kRed), 0) << "no pixel of the file beside it";
    EXPECT_TRUE(near(image.pixelColor(165, 5), kGreen)) << "a picture inside the SVG is drawn";

    QString why;
    const pictures::CleanSvg clean = pictures::cleanSvg(testsupport::readFile(path), &why);
    EXPECT_EQ(clean.dropped, 5);
    EXPECT_FALSE(clean.document.contains("geheim.png"));
}

struct RefusalCase {
    const char* name;
    QByteArray bytes;
    const char* reasonPart;
};

QByteArray useBomb() {
    // Ten levels of ten uses each: ten thousand million rectangles once expanded.
    QByteArray body = "<defs><rect id=\"l0\" width=\"1\" height=\"1\"/>";
    for (int level = 1; level <= 10; ++level) {
        body += "<g id=\"l" + QByteArray::number(level) + "\">";
        for (int i = 0; i < 10; ++i)
            body += "<use xlink:href=\"#l" + QByteArray::number(level - 1) + "\"/>";
        body += "</g>";
    }
    return svg("width=\"10\" height=\"10\"", body + "</defs><use xlink:href=\"#l10\"/>");
}

QByteArray deepNesting() {
    return svg("width=\"10\" height=\"10\"",
               QByteArray("<g>").repeated(1000) + QByteArray("</g>").repeated(1000));
}

class Refusals : public PictureFiles, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, ABadOrOversizedPictureIsRefusedWithAReasonAtOnce) {
    const RefusalCase& c = GetParam();
    const QString path = put("bild", c.bytes);
    QString error;
    const QImage image = pictures::loadPicture(path, 1.0, &error);
    EXPECT_TRUE(image.isNull());
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.reasonPart))) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, Refusals,
    ::testing::Values(
        RefusalCase{"hugePngHeader", pngHeaderOnly(100000, 100000), "zu groß (100000 × 100000"},
        RefusalCase{"wideStripPng", pngHeaderOnly(40000, 1), "zu groß"},
        RefusalCase{"useBomb", useBomb(), "zu viele Elemente"},
        RefusalCase{"useCycle",
                    svg("width=\"10\" height=\"10\"", "<g id=\"a\"><use xlink:href=\"#b\"/></g>"
                                                      "<g id=\"b\"><use xlink:href=\"#a\"/></g>"),
                    "im Kreis"},
        RefusalCase{"deepNesting", deepNesting(), "verschachtelt"},
        RefusalCase{"tornSvg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect",
                    "beschädigt"},
        RefusalCase{"svgz", QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8) + QByteArray(64, 'x'), "svgz"},
        RefusalCase{"hugeSvg",
                    svg("width=\"100000\" height=\"100000\"", "") + QByteArray(9 * 1024 * 1024, ' '),
                    "Datei zu groß"},
        RefusalCase{"notAPicture", "Hallo, ich bin kein Bild.", "Bild"},
        // Qt's reader takes it for an SVG; its root element is another.
        RefusalCase{"svgOnlyInAComment", "<!-- <svg> --><html xmlns=\"http://www.w3.org/1999/xhtml\"/>",
                    "kein SVG-Bild"}),
    [](const auto& instance) { return std::string(instance.param.name); });

// What Qt's renderer would draw for minutes, refused by its work units before it draws.
QByteArray randomPath(std::mt19937& random, int segments, int side) {
    std::uniform_int_distribution<int> at(0, side - 1);
    QByteArray d = "M" + QByteArray::number(at(random)) + " " + QByteArray::number(at(random));
    d.reserve(segments * 11);
    for (int i = 0; i < segments; ++i)
        d += " L" + QByteArray::number(at(random)) + " " + QByteArray::number(at(random));
    return d;
}

QByteArray oneLongPath() {
    std::mt19937 random(1);
    return svg("width=\"4096\" height=\"4096\"", "<path d=\"" + randomPath(random, 150000, 4096) +
                                                     "\" fill=\"red\" stroke=\"blue\" stroke-width=\"3\"/>");
}

QByteArray pathThroughThreeLevelsOfUse() {
    std::mt19937 random(2);
    QByteArray body = "<defs><path id=\"l0\" d=\"" + randomPath(random, 20000, 400) + "\" stroke=\"black\"/>";
    for (int level = 1; level <= 3; ++level) {
        body += "<g id=\"l" + QByteArray::number(level) + "\">";
        for (int i = 0; i < 10; ++i)
            body += "<use x=\"" + QByteArray::number(i) + "\" xlink:href=\"#l" +
                    QByteArray::number(level - 1) + "\"/>";
        body += "</g>";
    }
    return svg("width=\"400\" height=\"400\"", body + "</defs><use xlink:href=\"#l3\"/>");
}

QByteArray manyTexts() {
    std::mt19937 random(3);
    std::uniform_int_distribution<int> at(0, 399);
    QByteArray body;
    for (int i = 0; i < 20000; ++i)
        body += "<text x=\"" + QByteArray::number(at(random)) + "\" y=\"" + QByteArray::number(at(random)) +
                "\" font-size=\"20\">Hallo Welt " + QByteArray::number(i) + "</text>";
    return svg("width=\"400\" height=\"400\"", body);
}

double workAtNaturalSize(const QByteArray& bytes) {
    QString error;
    const pictures::CleanSvg clean = pictures::cleanSvg(bytes, &error);
    EXPECT_FALSE(clean.document.isEmpty()) << error.toStdString();
    const QSizeF units = clean.hasViewBox ? clean.viewBox : clean.naturalSize;
    const QSizeF size = clean.naturalSize;
    const double perUnit = std::max(size.width() / units.width(), size.height() / units.height());
    return pictures::svgWork(clean, perUnit, size.width() * size.height());
}

TEST_F(PictureFiles, AnSvgTooCostlyToDrawIsRefusedByItsWorkBeforeItIsDrawn) {
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"one path of 150,000 random segments", oneLongPath()},
                 {"a 20,000-segment path shown 1,000 times", pathThroughThreeLevelsOfUse()},
                 {"20,000 texts", manyTexts()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Checked without drawing: were it not refused, drawing would take minutes.
        ASSERT_GT(workAtNaturalSize(c.bytes), pictures::Limits::maxSvgWork);
        QString error;
        EXPECT_TRUE(pictures::loadPicture(put("teuer.svg", c.bytes), 1.0, &error).isNull());
        EXPECT_EQ(error, QStringLiteral("SVG zu aufwendig zum Zeichnen"));
    }
}

// What makes an outline long is charged however it is written: a transform, a view box, a <use>.
TEST_F(PictureFiles, AnSvgsWorkGrowsWithWhatItReallyDraws) {
    const QByteArray path = "<path d=\"M0 0 L10 10 L0 10 Z\" fill=\"red\"/>";
    const double one = workAtNaturalSize(svg("width=\"1000\" height=\"1000\"", path));
    const double big = workAtNaturalSize(
        svg("width=\"1000\" height=\"1000\"", "<path d=\"M0 0 L1000 1000 L0 1000 Z\" fill=\"red\"/>"));
    EXPECT_GT(big, 50 * one);
    const struct {
        const char* name;
        QByteArray bytes;
        double atLeast;
    } cases[] = {
        {"scale", svg("width=\"1000\" height=\"1000\"", "<g transform=\"scale(100)\">" + path + "</g>"), big},
        {"matrix",
         svg("width=\"1000\" height=\"1000\"",
             "<g transform=\"translate(5) matrix(0 100 100 0 0 0)\">" + path + "</g>"),
         big},
        {"rootViewBox", svg("width=\"1000\" height=\"1000\" viewBox=\"0 0 10 10\"", path), big},
        {"nestedViewBox",
         svg("width=\"1000\" height=\"1000\"",
             "<svg width=\"1000\" height=\"1000\" viewBox=\"0 0 10 10\">" + path + "</svg>"),
         big},
        {"relativeCommands", svg("width=\"1000\" height=\"1000\"", "<path d=\"m0 0 l1000 1000 h-1000 z\"/>"),
         big},
        {"tenUses",
         svg("width=\"1000\" height=\"1000\"", "<defs><g id=\"p\">" + path + "</g></defs>" +
                                                   QByteArray("<use xlink:href=\"#p\"/>").repeated(10)),
         9 * one},
        {"largeArc", svg("width=\"1000\" height=\"1000\"", "<path d=\"M0 0 A500 500 0 1 0 1 0\"/>"), big / 2},
    };
    for (const auto& c : cases)
        EXPECT_GE(workAtNaturalSize(c.bytes), c.atLeast) << c.name;
}

// The demo's pictures and clip art of the same kind are far within the work budget.
TEST_F(PictureFiles, TheDemoSvgsAreFarWithinTheWorkBudget) {
    const QDir demo(QStringLiteral(WORTAVA_SOURCE_DIR "/demo/bilder"));
    const QStringList names = demo.entryList({QStringLiteral("*.svg")}, QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        EXPECT_LT(workAtNaturalSize(testsupport::readFile(demo.filePath(name))),
                  pictures::Limits::maxSvgWork / 100)
            << name.toStdString();
        QString error;
        EXPECT_FALSE(pictures::loadPicture(demo.filePath(name), 1.0, &error).isNull())
            << name.toStdString() << ": " << error.toStdString();
    }
}

// Before the root element: a licence comment, processing instructions, an internal DTD of some
// kilobytes; none of them is a reason to take the file for something else.
TEST_F(PictureFiles, AnSvgIsKnownByItsRootElementAfterAnyProlog) {
    const QByteArray rect = "<rect width=\"10\" height=\"10\" fill=\"red\"/>";
    const QByteArray root =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\">" + rect + "</svg>";
    const QByteArray dtd =
        "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
        "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\" [\n" +
        QByteArray("  <!ENTITY e \"text with ] and > inside\"> <!-- a ] comment > -->\n").repeated(50) +
        "]>\n";
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"licenceComment", "<?xml version=\"1.0\"?>\n<!--\n" +
                               QByteArray("Lizenz: CC BY-SA 4.0. ").repeated(200) + "\n-->\n" + root},
        {"internalDtd", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n" + dtd + root},
        {"instructions", "\xEF\xBB\xBF<?xml version=\"1.0\"?><?xml-stylesheet href=\"a.css\"?>" +
                             QByteArray("<?x ?>").repeated(400) + root},
        {"prefixedRoot", "<s:svg xmlns:s=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\"><s:rect "
                         "width=\"10\" height=\"10\" fill=\"red\"/></s:svg>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.bytes.size() > 1024 || QByteArrayView(c.name) == "prefixedRoot")
            << "beyond what was read first";
        QString error;
        const QImage image = pictures::loadPicture(put("lang.wmf", c.bytes), 1.0, &error);
        ASSERT_FALSE(image.isNull()) << error.toStdString();
        EXPECT_TRUE(near(image.pixelColor(5, 5), kRed));
        EXPECT_EQ(image.deviceIndependentSize(), QSizeF(20, 20));
    }
    using pictures::SvgSniff;
    EXPECT_EQ(pictures::sniffSvg("<?xml version=\"1.0\"?>\n<!-- unfinished"), SvgSniff::More);
    EXPECT_EQ(pictures::sniffSvg("<!DOC"), SvgSniff::More);
    EXPECT_EQ(pictures::sniffSvg("<?xml version=\"1.0\"?><svgx/>"), SvgSniff::No);
    EXPECT_EQ(pictures::sniffSvg("<!-- <svg> --><html/>"), SvgSniff::No);
    EXPECT_EQ(pictures::sniffSvg("\x89PNG\r\n"), SvgSniff::No);
}

TEST_F(PictureFiles, AHugeSvgSizeShrinksToFitLikeAMetafile) {
    const QString path = put("gross.svg", svg("width=\"100000\" height=\"50000\"",
                                              "<rect width=\"100000\" height=\"50000\" fill=\"red\"/>"));
    QString error;
    const QImage image = pictures::loadPicture(path, 1.0, &error);
    ASSERT_FALSE(image.isNull()) << error.toStdString();
    EXPECT_EQ(image.size(), QSize(pictures::Limits::maxSvgSide, pictures::Limits::maxSvgSide / 2));
}

struct RasterCase {
    const char* name;
    const char* format;
    QImage::Format pixels;
};

class Rasters : public PictureFiles, public ::testing::WithParamInterface<RasterCase> {};

TEST_P(Rasters, ARasterPictureKeepsOnePixelPerPixelAtAnyRatio) {
    const RasterCase& c = GetParam();
    QImage source = filled({30, 20}, kRed, c.pixels);
    const QString path = put("bild", encoded(source, c.format));
    QString error;
    const QImage image = pictures::loadPicture(path, 2.0, &error);
    ASSERT_FALSE(image.isNull()) << error.toStdString();
    EXPECT_EQ(image.size(), QSize(30, 20));
    EXPECT_EQ(image.deviceIndependentSize(), QSizeF(30, 20)) << "drawn at its natural size, not half of it";
    EXPECT_TRUE(near(image.pixelColor(29, 19), kRed));
    // The preview tool's way: scaled by the factor, on its background.
    const QImage twice = pictures::renderPicture(path, 2.0, Qt::white, &error);
    EXPECT_EQ(twice.size(), QSize(60, 40));
}

INSTANTIATE_TEST_SUITE_P(Pictures, Rasters,
                         ::testing::Values(RasterCase{"png", "PNG", QImage::Format_ARGB32},
                                           RasterCase{"jpeg", "JPEG", QImage::Format_RGB32},
                                           RasterCase{"bmp", "BMP", QImage::Format_RGB32}),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(PictureFiles, APngsTransparencyStaysForTheBoxOrTakesTheGivenBackground) {
    QImage source = filled({20, 20}, Qt::transparent, QImage::Format_ARGB32);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 20; ++y)
            source.setPixelColor(x, y, kRed);
    const QString path = put("halb.png", encoded(source, "PNG"));
    const QImage image = pictures::loadPicture(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(15, 5).alpha(), 0);
    const QImage onWhite = pictures::renderPicture(path, 1.0, Qt::white);
    EXPECT_EQ(onWhite.pixelColor(15, 5), QColor(Qt::white));
    EXPECT_TRUE(near(onWhite.pixelColor(5, 5), kRed));
}

struct LookupCase {
    const char* name;
    QStringList present;
    const char* chosen; // empty: none found
};

class Lookup : public PictureFiles, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(Lookup, TheMetafileComesFirstThenSvgPngJpeg) {
    const LookupCase& c = GetParam();
    for (const QString& file : c.present)
        put(file, "x");
    const pictures::PictureFile found = pictures::findQuestionPicture(dir.path(), QStringLiteral("katze"));
    EXPECT_EQ(found.found, *c.chosen != '\0');
    const QString expected = *c.chosen ? QString::fromUtf8(c.chosen) : QStringLiteral("katze.wmf");
    EXPECT_EQ(found.path, dir.filePath(expected));
    EXPECT_EQ(found.shown, "bilder/" + expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, Lookup,
    ::testing::Values(LookupCase{"all", {"katze.wmf", "katze.svg", "katze.png", "katze.jpg"}, "katze.wmf"},
                      LookupCase{"svgBeforePng", {"katze.png", "katze.svg", "katze.jpeg"}, "katze.svg"},
                      LookupCase{"pngBeforeJpeg", {"katze.jpeg", "katze.jpg", "katze.png"}, "katze.png"},
                      LookupCase{"jpgBeforeJpeg", {"katze.jpeg", "katze.jpg"}, "katze.jpg"},
                      LookupCase{"jpegLast", {"katze.jpeg", "hund.svg"}, "katze.jpeg"},
                      LookupCase{"otherCaseIsAnotherName", {"Katze.svg", "katze.PNG"}, ""},
                      LookupCase{"none", {"katzen.svg"}, ""}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(PictureFiles, ANameWithAFolderPartFindsNothing) {
    QDir(dir.path()).mkpath(QStringLiteral("unter"));
    put(QStringLiteral("unter/katze.svg"), "x");
    put(QStringLiteral("...svg"), "x");
    for (const QString& name :
         {QStringLiteral("unter/katze"), QStringLiteral("unter\\katze"), QStringLiteral("..")})
        EXPECT_FALSE(pictures::findQuestionPicture(dir.path(), name).found) << name.toStdString();
}

TEST(PictureReasons, AMissingNameSaysWhatToDo) {
    EXPECT_EQ(pictures::missingPictureReason(QString()), QStringLiteral("Kein Bildname eingetragen"));
    EXPECT_EQ(pictures::missingPictureReason(QStringLiteral("hund")),
              QStringLiteral("bilder/hund.wmf fehlt (auch .svg, .png, .jpg)"));
    EXPECT_EQ(pictures::missingPictureReason(QStringLiteral("../hund")),
              QStringLiteral("Bildname ohne Ordner eintragen (kein / \\ oder ..)"));
    EXPECT_EQ(pictures::missingPictureReason(QStringLiteral("hund.svg")),
              QStringLiteral("Bildname ohne Endung eintragen: „hund“ statt „hund.svg“"));
}

} // namespace
