// SPDX-License-Identifier: EUPL-1.2
#include "WmfWriter.h"

#include "platform/pictures/wmf/Dib.h"
#include "platform/pictures/wmf/TextDecoding.h"

#include <gtest/gtest.h>

using namespace wortava::wmf;

namespace {
QString joined(const std::vector<TextUnit>& units) {
    QString s;
    for (const auto& u : units)
        s += u.text;
    return s;
}
} // namespace

TEST(WmfTextDecoding, CharsetsDecodeToUnicode) {
    struct Case {
        const char* name;
        QByteArray bytes;
        quint8 charset;
        bool symbol;
        QString expected;
    };
    const Case cases[] = {
        {"ANSI umlauts", "\xE4\xF6\xFC\xDF\x80", 0, false, QString::fromUtf8("äöüß€")},
        {"DEFAULT is ANSI", "\xC4", 1, false, QString::fromUtf8("Ä")},
        {"Symbol Greek", "abgpW", 2, true, QString::fromUtf8("αβγπΩ")},
        {"Symbol maths", "\xA3\xB3\xE5\xF2\xD6", 2, true, QString::fromUtf8("≤≥∑∫√")},
        {"symbol charset in another face", "ab", 2, false, QStringLiteral("ab")},
        {"GB2312 as GBK", "\xD6\xD0\xCE\xC4", 134, false, QString::fromUtf8("中文")},
        {"Big5", "\xA4\xA4\xA4\xE5", 136, false, QString::fromUtf8("中文")},
        {"Shift-JIS", "\x93\xFA\x96\x7B", 128, false, QString::fromUtf8("日本")},
        {"Greek code page", "\xE1\xE2", 161, false, QString::fromUtf8("αβ")},
        {"Cyrillic code page", "\xC0\xE1", 204, false, QString::fromUtf8("Аб")},
        {"Central European", "\xB9\xE8", 238, false, QString::fromUtf8("ąč")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(joined(decodeText(c.bytes, c.charset, c.symbol)), c.expected) << c.name;
}

TEST(WmfTextDecoding, SymbolFacesAreDecidedByTheFace) {
    struct Case {
        const char* face;
        quint8 charset;
        bool installed;
        QByteArray bytes;
        char32_t expected; // per byte in `bytes`: all alike, or see `text`
        QString text = {};
    };
    const auto one = [](char32_t u) { return QString::fromUcs4(&u, 1); };
    const Case cases[] = {
        // Faces laid out as Symbol, whatever charset the file declares.
        {"Euclid Symbol", 1, false, "\xB9", U'≠'}, // not "¹"
        {"Euclid Symbol", 0, false, "\xB9\xB3p", 0, QString::fromUtf8("≠≥π")},
        {"Euclid Symbol", 2, false, "\xB9", U'≠'},
        {"MT Symbol", 1, false, "\xB9", U'≠'},
        {"Symbol MT", 0, false, "a", U'α'},
        {"symbol", 0, false, "p", U'π'},
        {"Symbol", 2, true, "\xB9", U'≠'},
        // Wingdings 2 and 3 have layouts of their own: pictographs and arrows, never Symbol's letters.
        {"Wingdings 2", 2, false, "A", U'\U0001F59B'}, // not "Α"
        {"Wingdings 2", 2, false, "j", U'①'},
        {"Wingdings 2", 2, false, "\x98", U'●'},
        {"Wingdings 2", 2, false, "\xF9", U'⁂'},
        {"Wingdings 2", 2, false, "\xFA", U' '}, // no Unicode equivalent: nothing drawn
        {"Wingdings 3", 2, false, "A", U'⮑'},  // not "Α"
        {"Wingdings 3", 2, false, "p", U'▲'},
        {"Wingdings 3", 1, false, "!", U'⭠'},
        {"Wingdings 3", 2, false, "\xF0", U'\U0001F897'},
        {"Wingdings 3", 2, false, "\xF1", U' '},
        // Wingdings, the whole published layout; the face decides, not the charset.
        {"Wingdings", 2, false, "J", U'☺'},
        {"Wingdings", 0, false, "\xFC", U'✓'},
        {"Wingdings", 2, false, "\xF0", U'⇨'},
        {"Wingdings", 2, false, "\x81", U'➀'},
        {"Wingdings", 2, false, "\xC3", U'⮰'},
        {"Wingdings", 2, false, "\xD5", U'⌫'},
        {"Wingdings", 2, false, "\xEE", U'\U0001F87E'},
        {"Wingdings", 2, false, "\x7F", U' '},
        {"Wingdings", 2, false, "\xFF", U' '},
        {"Wingdings", 2, true, "J", U'J'}, // the machine's own font draws its glyphs
        {"Euclid Symbol", 2, true, "\xB9", U'¹'},
        // A pictograph face without a table borrows none; an unknown symbol face is read as Symbol, as the
        // system's font mapper does; Unicode faces keep their code page.
        {"Webdings", 2, false, "a", U' '},
        {"Euclid Extra", 2, false, "\xB9", U'≠'},
        {"MT Extra", 1, false, "L", U'⋯'},
        {"Segoe UI Symbol", 0, false, "\xB9", U'¹'},
        {"Arial", 0, false, "\xB9", U'¹'},
    };
    for (const auto& c : cases) {
        const QString expected = c.text.isEmpty() ? one(c.expected).repeated(c.bytes.size()) : c.text;
        EXPECT_EQ(joined(decodeText(c.bytes, c.charset,
                                    symbolGlyphsFor(QString::fromLatin1(c.face), c.charset, c.installed))),
                  expected)
            << c.face << " charset " << int(c.charset) << " 0x" << std::hex << int(quint8(c.bytes[0]))
            << (c.installed ? " installed" : "");
    }
}

TEST(WmfTextDecoding, MtExtraKeepsToItsWholeCharacters) {
    EXPECT_EQ(joined(decodeText("LQa(", 2, symbolGlyphsFor(QStringLiteral("MT Extra"), 2, false))),
              QString::fromUtf8("⋯∵↦ ")); // bracket pieces stay out
}

TEST(WmfTextDecoding, DoubleByteCharactersCountTheirBytes) {
    const auto units = decodeText(QByteArray("A\xD6\xD0"
                                             "B"),
                                  134, false);
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0].bytes, 1);
    EXPECT_EQ(units[1].bytes, 2);
    EXPECT_EQ(units[2].bytes, 1);
    // A lead byte at the very end has no partner: one unknown character, no read past the end.
    const auto torn = decodeText(QByteArray("\xD6"), 134, false);
    ASSERT_EQ(torn.size(), 1u);
    EXPECT_EQ(torn[0].text, QStringLiteral("?"));
}

TEST(WmfDib, DecodesDepthsAndCompressions) {
    const QList<QRgb> pal = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    struct Case {
        const char* name;
        QByteArray dib;
        QSize size;
        QPoint at;
        QRgb expected;
    };
    QByteArray bits16("\x00\x7C\xE0\x03\0\0\0\0", 8); // red, green (5-5-5), one row of 2, padded
    const Case cases[] = {
        {"1 bpp",
         makeDib(8, 1, 1, {qRgb(0, 0, 0), qRgb(255, 255, 255)}, QByteArray("\x80\0\0\0", 4)),
         {8, 1},
         {0, 0},
         qRgb(255, 255, 255)},
        {"4 bpp", makeDib(2, 1, 4, pal, QByteArray("\x23\0\0\0", 4)), {2, 1}, {1, 0}, qRgb(0, 0, 255)},
        {"8 bpp", makeDib(1, 1, 8, pal, QByteArray("\x02\0\0\0", 4)), {1, 1}, {0, 0}, qRgb(0, 255, 0)},
        {"16 bpp", makeDib(2, 1, 16, {}, bits16), {2, 1}, {0, 0}, qRgb(255, 0, 0)},
        {"32 bpp",
         makeDib(1, 1, 32, {}, QByteArray("\x10\x20\x30\x00", 4)),
         {1, 1},
         {0, 0},
         qRgb(0x30, 0x20, 0x10)},
        {"top-down",
         makeDib(1, -2, 8, pal, QByteArray("\x01\0\0\0\x02\0\0\0", 8)),
         {1, 2},
         {0, 0},
         qRgb(255, 0, 0)},
        // RLE8: a run of 3 of colour 1, end of line; absolute run of 2 (2, 3), end of bitmap.
        {"RLE8",
         makeDib(3, 2, 8, pal, QByteArray("\x03\x01\x00\x00\x00\x02\x02\x03\x00\x01", 10), 1),
         {3, 2},
         {2, 1},
         qRgb(255, 0, 0)},
        // RLE4: a run of 4 alternating 2 and 3, end of bitmap.
        {"RLE4",
         makeDib(4, 1, 4, pal, QByteArray("\x04\x23\x00\x01", 4), 2),
         {4, 1},
         {3, 0},
         qRgb(0, 0, 255)},
    };
    for (const auto& c : cases) {
        QString error;
        const auto img = decodeDib(c.dib, 0, &error);
        ASSERT_TRUE(img) << c.name << ": " << qPrintable(error);
        EXPECT_EQ(img->size(), c.size) << c.name;
        EXPECT_EQ(img->pixel(c.at), c.expected) << c.name;
    }
}

TEST(WmfDib, RleSkipsStayTransparentAndRunsStayInside) {
    const QList<QRgb> pal = {qRgb(0, 0, 0), qRgb(255, 0, 0)};
    // Delta past the first pixel, then a run far longer than the row.
    const auto img =
        decodeDib(makeDib(4, 1, 8, pal, QByteArray("\x00\x02\x02\x00\xFF\x01\x00\x01", 8), 1), 0);
    ASSERT_TRUE(img);
    EXPECT_EQ(qAlpha(img->pixel(0, 0)), 0);
    EXPECT_EQ(img->pixel(3, 0), qRgb(255, 0, 0));
}

TEST(WmfDib, InvalidHeadersAreRefused) {
    QByteArray shortHeader = makeDib(1, 1, 24, {}, QByteArray(4, '\0')).left(20);
    const QByteArray cases[] = {
        shortHeader,
        makeDib(0, 1, 24, {}, QByteArray(4, '\0')),
        makeDib(100000, 1, 24, {}, QByteArray(4, '\0')),
        makeDib(5000, 5000, 24, {}, QByteArray(4, '\0')),
        makeDib(1, 1, 7, {}, QByteArray(4, '\0')),
        makeDib(1, 1, 24, {}, QByteArray(4, '\0'), 1), // RLE8 needs 8 bpp
    };
    for (const auto& dib : cases) {
        QString error;
        EXPECT_FALSE(decodeDib(dib, 0, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}
