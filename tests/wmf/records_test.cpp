// SPDX-License-Identifier: EUPL-1.2
#include "WmfWriter.h"

#include "platform/pictures/Picture.h"
#include "platform/pictures/wmf/Metafile.h"
#include "platform/pictures/wmf/Render.h"

#include <QElapsedTimer>
#include <QPainter>

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

#include "testsupport.h"

using namespace wortava::wmf;

namespace {

// 100 x 100 pixels, one logical unit per pixel.
WmfWriter canvas() {
    // At 96 units per inch a unit and a pixel coincide, so a test can read pixel(x, y) at the same
    // coordinates it drew to.
    WmfWriter w;
    w.placeable(0, 0, 100, 100, 96);
    return w;
}

// An EXPECT is used because the ASSERT macros can only stand in functions that return void. A
// failed rendering is therefore reported but still handed back as a null image, and the calling
// test goes on.
QImage draw(const WmfWriter& w, QString* error = nullptr) {
    QString why;
    QImage img = renderImage(w.finish(), 1.0, Qt::transparent, &why);
    if (error)
        *error = why;
    EXPECT_FALSE(img.isNull()) << qPrintable(why);
    return img;
}

// Stored colours are premultiplied by their alpha, so they are divided out again before the
// channels are compared. The alpha must also be at least 250: a half-transparent edge pixel fails
// even if its colour is exact.
bool near(QRgb px, QColor c, int tolerance = 8) {
    const QColor p = QColor::fromRgba(qUnpremultiply(px));
    return qAbs(p.red() - c.red()) <= tolerance && qAbs(p.green() - c.green()) <= tolerance &&
           qAbs(p.blue() - c.blue()) <= tolerance && p.alpha() >= 250;
}

bool clear(QRgb px) {
    return qAlpha(px) == 0;
}

// QRect::bottom() and right() are the last row and column inside the area, hence the <=. The wide
// tolerance of 60 per channel lets slightly blended pixels count; the area must lie within the
// image.
int countColored(const QImage& img, QRect area, QColor c) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += near(img.pixel(x, y), c, 60);
    return n;
}

} // namespace

TEST(WmfSizing, NaturalSizeFollowsTheHeader) {
    struct Case {
        const char* name;
        WmfWriter file;
        QSize expected;
    };
    // With a placeable header the size follows from units per inch: 1440 units at 1440 per inch
    // are one inch, or 96 pixels, and 720 give 48. Without that header only the window can settle
    // the unit: 4800 x 1800 is read as twips, 15 to a pixel, giving 320 x 120, while 200 x 100
    // stays as it is. The cap keeps the proportions: 32000 x 16000 becomes 4096 x 2048.
    Case cases[] = {
        {"placeable at 1440 per inch", WmfWriter().placeable(0, 0, 1440, 720, 1440), {96, 48}},
        {"box origin is subtracted", WmfWriter().placeable(100, -50, 1540, 670, 1440), {96, 48}},
        {"inverted box keeps its size", WmfWriter().placeable(1440, 720, 0, 0, 1440), {96, 48}},
        {"standard file in twips", WmfWriter().window(0, 0, 4800, 1800), {320, 120}},
        {"standard file in pixels", WmfWriter().window(10, 10, 200, 100), {200, 100}},
        {"standard file with a flipped window", WmfWriter().window(0, 100, 200, -100), {200, 100}},
        {"huge box shrinks to the cap", WmfWriter().placeable(0, 0, 32000, 16000, 96), {4096, 2048}},
    };
    for (auto& c : cases) {
        QString error;
        const auto mf = Metafile::parse(c.file.finish(), &error);
        // This has to be an ASSERT, since the next line dereferences the result.
        ASSERT_TRUE(mf) << c.name << ": " << qPrintable(error);
        EXPECT_EQ(mf->naturalSize(), c.expected) << c.name;
    }
}

TEST(WmfSizing, StandardFileWithoutWindowIsWhatItDraws) {
    WmfWriter w;
    // rectangle() takes left, top, right, bottom, so the drawing is 110 - 10 = 100 wide and 70 -
    // 20 = 50 high. Red at pixel (2, 2) shows that the drawing's own corner, not the logical
    // origin, lands in the image corner.
    w.solid(Qt::red).rectangle(10, 20, 110, 70);
    const auto mf = Metafile::parse(w.finish());
    ASSERT_TRUE(mf);
    EXPECT_EQ(mf->naturalSize(), QSize(100, 50));
    const QImage img = renderImage(*mf);
    EXPECT_TRUE(near(img.pixel(50, 25), Qt::red));
    EXPECT_TRUE(near(img.pixel(2, 2), Qt::red));
}

TEST(WmfSizing, WindowIsStretchedOntoTheFrame) {
    // The window covers only the top-left quarter of the box's units: its content fills the frame.
    WmfWriter w = canvas();
    // 50 units spread over 100 pixels make 2 pixels per unit, so the rectangle ends at pixel 50,
    // between the two probes at 45 and 55.
    w.window(0, 0, 50, 50).solid(Qt::blue).rectangle(0, 0, 25, 25);
    const QImage img = draw(w);
    EXPECT_TRUE(near(img.pixel(45, 45), Qt::blue));
    EXPECT_TRUE(clear(img.pixel(55, 55)));
}

TEST(WmfSizing, NegativeExtentFlipsTheAxis) {
    WmfWriter w = canvas();
    // The arguments are origin x, origin y, width, height. Row = (y - 100) / -100 * 100, so y 0
    // lands on row 100 and y 50 on row 50: the square fills the lower left quarter.
    w.window(0, 100, 100, -100).solid(Qt::green).rectangle(0, 0, 50, 50); // bottom-left in y-up units
    const QImage img = draw(w);
    EXPECT_TRUE(near(img.pixel(25, 75), Qt::green));
    EXPECT_TRUE(clear(img.pixel(25, 25)));
}

TEST(WmfSizing, ScaleSetsDevicePixelRatio) {
    WmfWriter w = canvas();
    w.solid(Qt::red).rectangle(0, 0, 50, 100);
    const QImage img = renderImage(w.finish(), 2.0);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(200, 200));
    EXPECT_EQ(img.devicePixelRatio(), 2.0);
    // pixel() counts physical pixels and ignores the device pixel ratio. The edge at unit 50 lies
    // at pixel 100 here, so 98 and 102 fall on either side of it.
    EXPECT_TRUE(near(img.pixel(98, 100), Qt::red));
    EXPECT_TRUE(clear(img.pixel(102, 100)));
}

TEST(WmfFraming, BrokenStructureIsRefused) {
    const QByteArray good = canvas().solid(Qt::red).rectangle(0, 0, 10, 10).finish();
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // finish(false) leaves out the closing record, so the bytes appended here are the next record
    // a reader meets. A size of zero would never move the reader forward.
    QByteArray sizeZero = canvas().finish(false);
    WmfWriter::u32(sizeZero, 0);
    WmfWriter::u16(sizeZero, 0x041B);
    QByteArray pastEnd = canvas().finish(false);
    // Record sizes count 16-bit words, so this one claims 2000 bytes while only its function
    // number and one parameter follow.
    WmfWriter::u32(pastEnd, 1000);
    WmfWriter::u16(pastEnd, 0x041B);
    WmfWriter::u16(pastEnd, 0);
    QByteArray badVersion = good;
    // The placeable header takes 22 bytes; the standard header starts behind it and has its
    // version at offset 4. This changes the low byte only.
    badVersion[22 + 4] = 0x07;
    QByteArray inchZero = good;
    // Bytes 14 and 15 of the placeable header hold the units per inch, which the size calculation
    // divides by.
    inchZero[14] = 0;
    inchZero[15] = 0;
    // The torn file loses 9 bytes: the 6 of the closing record and 3 of the rectangle before it.
    // Cutting just the 6 would leave a file that is accepted, as ReadingStopsAtEof shows.
    Case cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("just some text that is not a picture")},
        {"placeable header only", good.left(22)},
        {"record size zero", sizeZero},
        {"record past the end", pastEnd},
        {"torn last record", good.left(good.size() - 9)},
        {"unknown header version", badVersion},
        {"zero units per inch", inchZero},
    };
    for (const auto& c : cases) {
        QString error;
        // Parsing must fail and also give a reason. renderImage is called without an error pointer
        // below, so the same refusal has to work when nobody asks for the message.
        EXPECT_FALSE(Metafile::parse(c.bytes, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_TRUE(renderImage(c.bytes).isNull()) << c.name;
    }
}

TEST(WmfFraming, ReadingStopsAtEof) {
    WmfWriter w = canvas();
    w.solid(Qt::red).rectangle(0, 0, 10, 10);
    QByteArray bytes = w.finish();
    // Garbage after META_EOF is never read, and a file that ends cleanly without EOF is still drawn.
    EXPECT_TRUE(Metafile::parse(bytes + QByteArray(7, '\xFF')));
    // Omitting the closing record differs from tearing one: here the data ends exactly on a record
    // boundary.
    EXPECT_TRUE(Metafile::parse(w.finish(false)));
    // The header's size field is not trusted.
    bytes[22 + 6] = char(0xFF);
    // These are the low two bytes of a 32-bit count of words, so the header now claims at least
    // 65535 words, far more than the file holds. Parsing has to go by the records themselves.
    bytes[22 + 7] = char(0xFF);
    EXPECT_TRUE(Metafile::parse(bytes));
}

TEST(WmfFraming, DetectsMetafilesByContent) {
    EXPECT_TRUE(Metafile::looksLikeMetafile(canvas().finish()));
    // A writer without placeable() produces a file that starts with the standard header, so both
    // openings must be recognised.
    EXPECT_TRUE(Metafile::looksLikeMetafile(WmfWriter().finish()));
    // The length is passed because the bytes contain zeros, at which a plain C string would end.
    EXPECT_FALSE(Metafile::looksLikeMetafile(QByteArray("BM\x36\x00\x00\x00", 6)));
    EXPECT_FALSE(Metafile::looksLikeMetafile(QByteArray()));
}

TEST(WmfObjects, LowestFreeSlotIsReused) {
    WmfWriter w = canvas();
    w.pen(PenStyle::Null, 0, Qt::black)             // 0
        .brush(BrushStyle::Solid, Qt::green)        // 1
        .brush(BrushStyle::Solid, Qt::blue)         // 2
        .remove(1)                                  // frees 1
        .brush(BrushStyle::Solid, Qt::red)          // takes 1
        .rec(RecordType::CreatePalette, {0x300, 0}) // palette takes 3
        .brush(BrushStyle::Solid, Qt::yellow)       // 4
        .select(0)
        .select(1)
        .rectangle(0, 0, 50, 50)
        .select(4)
        .rectangle(50, 0, 100, 50)
        .select(2)
        .rectangle(0, 50, 50, 100);
    // Each colour proves one step of the numbering. Had the red brush been appended instead of
    // taking slot 1, select(1) would find nothing. Had the palette not used up a slot, yellow
    // would sit in 3, select(4) would be ignored and the top right would stay red.
    const QImage img = draw(w);
    EXPECT_TRUE(near(img.pixel(25, 25), Qt::red));
    EXPECT_TRUE(near(img.pixel(75, 25), Qt::yellow));
    EXPECT_TRUE(near(img.pixel(25, 75), Qt::blue));
}

TEST(WmfObjects, SelectionOutlivesDeletionAndBadHandlesAreIgnored) {
    WmfWriter w = canvas();
    // solid() fills and selects slots 0 and 1. Slot 1 is then deleted while still selected, and
    // neither 0xFFFF nor 7 names an existing object, so the rectangle must still come out red.
    w.solid(Qt::red).select(0).select(1).remove(1).select(0xFFFF).select(7).rectangle(0, 0, 100, 100);
    const QImage img = draw(w);
    EXPECT_TRUE(near(img.pixel(50, 50), Qt::red));
}

TEST(WmfObjects, TableIsBounded) {
    WmfWriter w = canvas();
    // The last pass creates one object more than the table may hold, which must refuse the whole
    // picture, not just drop that object.
    for (int i = 0; i < Limits::maxObjects + 1; ++i)
        w.brush(BrushStyle::Solid, Qt::red);
    QString error;
    EXPECT_TRUE(renderImage(w.finish(), 1.0, Qt::transparent, &error).isNull());
    // Matching a word of the message makes sure the object cap caused the refusal and not some
    // other error.
    EXPECT_TRUE(error.contains(QStringLiteral("Objekte"))) << qPrintable(error);
}

TEST(WmfDrawing, TransparentWhereNothingIsDrawn) {
    WmfWriter w = canvas();
    w.solid(Qt::red).rectangle(10, 10, 20, 20);
    const QImage img = draw(w);
    // near() relies on this format when it undoes the premultiplication.
    EXPECT_EQ(img.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(clear(img.pixel(80, 80)));
    EXPECT_TRUE(near(img.pixel(15, 15), Qt::red));
}

TEST(WmfDrawing, ShapesFillWhereExpected) {
    struct Case {
        const char* name;
        // Each case adds its records to a canvas that already has a blue brush selected.
        std::function<void(WmfWriter&)> draw;
        QPoint inside;
        QPoint outside;
    };
    const Case cases[] = {
        {"ellipse",
         [](WmfWriter& w) {
             // Parameters of box shapes are stored last to first: bottom, right, top, left. The
             // point (5, 5) is inside the box but about 64 pixels from the centre, beyond the
             // radius of 50.
             w.rec(RecordType::Ellipse, {100, 100, 0, 0});
         },
         {50, 50},
         {5, 5}},
        {"round rect",
         [](WmfWriter& w) {
             // The corner ellipse's height and width come before the box. With a corner radius of
             // 20, the point (2, 2) is about 25 pixels from the corner's centre at (20, 20) and so
             // is cut off.
             w.rec(RecordType::RoundRect, {40, 40, 100, 100, 0, 0});
         },
         {50, 50},
         {2, 2}},
        {"polygon",
         [](WmfWriter& w) {
             // Polygons, unlike boxes, store a count and then pairs in x, y order. The slanted
             // side runs along x + y = 100: 20 + 20 lies within it, 80 + 80 beyond.
             w.rec(RecordType::Polygon, {3, 0, 0, 100, 0, 0, 100});
         },
         {20, 20},
         {80, 80}},
        // Pie from 3 o'clock counter-clockwise to 12 o'clock: the top-right quarter.
        {"pie",
         [](WmfWriter& w) {
             // Stored last to first, the end point (50, 0) comes ahead of the start point (100,
             // 50), followed by the box.
             w.rec(RecordType::Pie, {0, 50, 50, 100, 100, 100, 0, 0});
         },
         {70, 30},
         {30, 70}},
        // Chord over the same points: the part beyond the line from (100,50) to (50,0).
        {"chord",
         [](WmfWriter& w) {
             // The chord's straight side is x - y = 50. (80, 20) gives 60 and is inside; (60, 40)
             // gives 20 and is outside, though it would belong to the pie of the case above.
             w.rec(RecordType::Chord, {0, 50, 50, 100, 100, 100, 0, 0});
         },
         {80, 20},
         {60, 40}},
        {"polypolygon winding hole filled",
         [](WmfWriter& w) {
             // Both squares run in the same direction, so the centre has a winding number of 2 and
             // is filled. The shape covers the whole canvas, which leaves no point to test as
             // empty; -1 marks that.
             w.rec(RecordType::SetPolyFillMode, {code(PolyFillMode::Winding)});
             w.rec(RecordType::PolyPolygon,
                   {2, 4, 4, 0, 0, 100, 0, 100, 100, 0, 100, 20, 20, 80, 20, 80, 80, 20, 80});
         },
         {50, 50},
         {-1, -1}},
    };
    for (const auto& c : cases) {
        WmfWriter w = canvas();
        w.solid(Qt::blue);
        c.draw(w);
        const QImage img = draw(w);
        EXPECT_TRUE(near(img.pixel(c.inside), Qt::blue)) << c.name;
        // A negative x means that the case has no outside point, and pixel() must not be called
        // with it.
        if (c.outside.x() >= 0) {
            EXPECT_TRUE(clear(img.pixel(c.outside))) << c.name;
        }
    }
}

TEST(WmfDrawing, PolyPolygonAlternateLeavesHole) {
    WmfWriter w = canvas();
    // No fill mode is set, so this also pins the default. The centre is enclosed by two outlines,
    // an even number, and stays empty; (10, 50) is enclosed by one and is filled.
    w.solid(Qt::blue).rec(RecordType::PolyPolygon,
                          {2, 4, 4, 0, 0, 100, 0, 100, 100, 0, 100, 20, 20, 80, 20, 80, 80, 20, 80});
    const QImage img = draw(w);
    EXPECT_TRUE(clear(img.pixel(50, 50)));
    EXPECT_TRUE(near(img.pixel(10, 50), Qt::blue));
}

TEST(WmfDrawing, LinesPensAndPixels) {
    WmfWriter w = canvas();
    // Drawn along y 20 with a width of 10, the line covers rows 15 to 25: row 17 is inside it and
    // row 30 is not.
    w.pen(PenStyle::Solid, 10, Qt::red)
        .select(0)
        .rec(RecordType::MoveTo, {20, 0})
        .rec(RecordType::LineTo, {20, 100});                                        // y, x
    w.pen(PenStyle::Null, 0, Qt::red).select(1).rec(RecordType::LineTo, {80, 100}); // null pen moves only
    w.pen(PenStyle::Dot, 1, Qt::black)
        .select(2)
        .rec(RecordType::Polyline, {2, 0, 50, 100, 50}); // dotted polyline
    // The 32-bit colour comes low word first, with red in its lowest byte and green in the next,
    // so 0xFF00 followed by 0 is pure green. Then come y and x.
    w.rec(RecordType::SetPixel, {0xFF00, 0x00, 90, 90}); // green pixel at 90,90
    const QImage img = draw(w);
    EXPECT_TRUE(near(img.pixel(50, 17), Qt::red));
    EXPECT_TRUE(clear(img.pixel(50, 30)));
    // The low alpha threshold also counts dots softened by antialiasing. A solid line would give
    // about 100 dark pixels, so the range of 25 to 75 demands real gaps without fixing the exact
    // dot pattern.
    int dark = 0;
    for (int x = 0; x < 100; ++x)
        dark += qAlpha(img.pixel(x, 50)) > 40;
    EXPECT_GT(dark, 25);
    EXPECT_LT(dark, 75); // dotted, not solid
    EXPECT_TRUE(near(img.pixel(90, 90), Qt::green));
    EXPECT_TRUE(clear(img.pixel(95, 80)));
}

TEST(WmfDrawing, HatchedBrushHonoursBackgroundMode) {
    for (int mode : {1, 2}) { // transparent, opaque
        WmfWriter w = canvas();
        // The null pen keeps an outline from adding to the counts. The background colour is set in
        // both modes, so its absence in mode 1 is due to the mode alone.
        w.rec(RecordType::SetBkMode, {mode})
            .color(RecordType::SetBkColor, Qt::yellow)
            .pen(PenStyle::Null, 0, Qt::black)
            .brush(BrushStyle::Hatched, Qt::blue, HatchStyle::Cross)
            .select(0)
            .select(1);
        w.rectangle(0, 0, 100, 100);
        const QImage img = draw(w);
        // The counted square has 1600 pixels. Blue must be present but stay below 1200, which
        // tells hatching from a solid fill; the gaps show yellow only when the background is
        // opaque.
        const int blue = countColored(img, QRect(10, 10, 40, 40), Qt::blue);
        const int yellow = countColored(img, QRect(10, 10, 40, 40), Qt::yellow);
        EXPECT_GT(blue, 100) << mode;
        EXPECT_LT(blue, 1200) << mode;
        if (mode == 2) {
            EXPECT_GT(yellow, 400);
        } else {
            EXPECT_EQ(yellow, 0);
        }
    }
}

TEST(WmfDrawing, RasterOperationsOfThePen) {
    WmfWriter w = canvas();
    w.solid(Qt::white).rectangle(0, 0, 100, 100);
    // The red brush gets handle 2, as solid() took 0 and 1. Red may appear nowhere: Nop leaves the
    // white, Black ignores the brush, and Not inverts the white beneath to black. A renderer that
    // ignored the operation would show red in all three places.
    w.rec(RecordType::SetRop2, {code(BinaryRasterOp::Nop)})
        .brush(BrushStyle::Solid, Qt::red)
        .select(2)
        .rectangle(0, 0, 50, 50);
    w.rec(RecordType::SetRop2, {code(BinaryRasterOp::Black)}).rectangle(50, 0, 100, 50);
    w.rec(RecordType::SetRop2, {code(BinaryRasterOp::Not)}).rectangle(0, 50, 50, 100);
    const QImage img = draw(w);
    EXPECT_TRUE(near(img.pixel(25, 25), Qt::white));
    EXPECT_TRUE(near(img.pixel(75, 25), Qt::black));
    EXPECT_TRUE(near(img.pixel(25, 75), Qt::black));
}

TEST(WmfClipping, ClipRecordsAndSavedStates) {
    WmfWriter w = canvas();
    w.solid(Qt::red);
    w.rec(RecordType::SaveDc, {});
    w.rec(RecordType::IntersectClipRect, {50, 50, 0, 0}); // 0,0-50,50
    w.rec(RecordType::ExcludeClipRect, {30, 30, 10, 10}); // 10,10-30,30
    w.rectangle(0, 0, 100, 100);
    // -1 goes back to the latest saved state and so drops both clip records above. If they stayed
    // in force, the next intersection, 90 to 100 against 0 to 50, would be empty and nothing blue
    // would appear.
    w.rec(RecordType::RestoreDc, {-1});
    w.brush(BrushStyle::Solid, Qt::blue).select(2);
    w.rec(RecordType::IntersectClipRect, {100, 100, 90, 90}); // 90,90-100,100
    w.rec(RecordType::OffsetClipRgn, {-40, -40});             // to 50,50-60,60
    w.rectangle(0, 0, 100, 100);
    const QImage img = draw(w);
    EXPECT_TRUE(near(img.pixel(5, 5), Qt::red));
    // (20, 20) lies in the excluded hole and (75, 25) outside the first clip. (95, 95) is where
    // the second clip stood before it was moved, so it must be empty as well.
    EXPECT_TRUE(clear(img.pixel(20, 20)));
    EXPECT_TRUE(clear(img.pixel(75, 25)));
    EXPECT_TRUE(near(img.pixel(55, 55), Qt::blue));
    EXPECT_TRUE(clear(img.pixel(95, 95)));
}

TEST(WmfClipping, SelectClipRegion) {
    WmfWriter w = canvas();
    w.solid(Qt::red);
    // A region of one scan with two spans: 0..20 and 60..80, rows 0..100 (documented layout).
    w.rec(RecordType::CreateRegion, {0, 6, 0, 0, 34, 1, 8, 0, 0, 80, 100, 4, 0, 100, 0, 20, 60, 80, 4});
    // Regions share the handle table with pens and brushes: after the two objects of solid() this
    // one is handle 2, and the brush created later is 3.
    w.rec(RecordType::SelectClipRegion, {2}).rectangle(0, 0, 100, 100);
    // This handle names no object, yet here it has an effect: it removes the clip. The blue square
    // starts at x 90, beyond both spans, so it can only show once the clip is gone.
    w.rec(RecordType::SelectClipRegion, {0x7FFF})
        .brush(BrushStyle::Solid, Qt::blue)
        .select(3)
        .rectangle(90, 90, 100, 100); // clip reset
    const QImage img = draw(w);
    EXPECT_TRUE(near(img.pixel(10, 50), Qt::red));
    EXPECT_TRUE(clear(img.pixel(40, 50)));
    EXPECT_TRUE(near(img.pixel(70, 50), Qt::red));
    EXPECT_TRUE(near(img.pixel(95, 95), Qt::blue));
}

TEST(WmfClipping, DrawingIsNotClippedToTheFrameButRendersIntoIt) {
    // A shape partly outside the frame is drawn where it overlaps; nothing fails.
    WmfWriter w = canvas();
    w.solid(Qt::red).rectangle(-50, -50, 20, 20);
    const QImage img = draw(w);
    EXPECT_TRUE(near(img.pixel(10, 10), Qt::red));
}

TEST(WmfText, TextIsDrawnAlignedAndRotated) {
    auto inkBox = [](const QImage& img) {
        // A default QRect is null, and uniting it with another rectangle yields that other one, so
        // the first inked pixel sets the box. Without any ink the result stays empty, which the
        // callers check. Faint antialiased edges, with alpha 100 or less, are left out.
        QRect box;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) > 100)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    // Every variant starts from a copy of this writer, so handle 0 is still free for its font.
    // Transparent mode matters for the measurement: an opaque text background would be counted as
    // ink.
    WmfWriter base = canvas();
    base.rec(RecordType::SetBkMode, {code(BackgroundMode::Transparent)})
        .color(RecordType::SetTextColor, Qt::black);

    WmfWriter left = base;
    // A negative height asks for the size of the characters themselves, without the extra space of
    // the line. With no alignment set, the point is the top left corner of the text; one pixel of
    // slack is left at the side.
    left.font(-20, 400, 0, 0, "Arial").select(0).extTextOut(10, 10, "Hallo");
    const QRect l = inkBox(draw(left));
    ASSERT_FALSE(l.isEmpty());
    EXPECT_GE(l.left(), 9);
    EXPECT_GE(l.top(), 10);
    EXPECT_LT(l.bottom(), 40);

    WmfWriter right = base;
    // Alignment flags are combined: the text has to end at x 90 and stand on y 50. The minimum
    // width below makes sure a whole word was drawn and not just a fragment.
    right.rec(RecordType::SetTextAlign, {code(TextAlign::Right) | code(TextAlign::Baseline)})
        .font(-20, 400, 0, 0, "Arial")
        .select(0)
        .extTextOut(90, 50, "Hallo");
    const QRect r = inkBox(draw(right));
    ASSERT_FALSE(r.isEmpty());
    EXPECT_LE(r.right(), 91);
    EXPECT_LE(r.bottom(), 52); // baseline alignment: ink above the point, but for descenders
    EXPECT_GT(r.width(), 25);

    WmfWriter rotated = base;
    // Angles are in tenths of a degree, so 900 turns the text a quarter counter-clockwise. It then
    // runs upwards, which is why it starts near the bottom, at y 95.
    rotated.font(-20, 400, 900, 0, "Arial").select(0).extTextOut(50, 95, "Hallo");
    const QRect v = inkBox(draw(rotated));
    ASSERT_FALSE(v.isEmpty());
    EXPECT_GT(v.height(), v.width());

    WmfWriter opaque = base;
    // The later record overrides the transparent mode taken over from base.
    opaque.rec(RecordType::SetBkMode, {code(BackgroundMode::Opaque)})
        .color(RecordType::SetBkColor, Qt::yellow)
        .font(-20, 400, 0, 0, "Arial")
        .select(0);
    opaque.extTextOut(10, 10, "Hallo");
    EXPECT_GT(countColored(draw(opaque), QRect(10, 10, 40, 15), Qt::yellow), 100);
}

TEST(WmfText, StringLongerThanItsRecordIsRefused) {
    WmfWriter w = canvas();
    QByteArray p;
    // The words are y, x, the number of characters and the options. 500 characters are announced
    // but only three follow, and reading on would run into whatever lies behind the record. The
    // whole picture is refused, not just this text.
    for (int v : {10, 10, 500, 0})
        WmfWriter::u16(p, quint16(v));
    p += "abc";
    w.raw(RecordType::ExtTextOut, p);
    EXPECT_TRUE(renderImage(w.finish()).isNull());
}

TEST(WmfBitmaps, StretchedDibLandsInItsRectangle) {
    // 2 x 2, 24 bpp, bottom-up: bottom row red, green; top row blue, white.
    QByteArray bits;
    for (QRgb c : {qRgb(255, 0, 0), qRgb(0, 255, 0)})
        bits.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
    // Each bitmap row is padded to a multiple of 4 bytes: two pixels take 6 bytes, so 2 more are
    // needed. Without them the second row would be read from the wrong offset.
    bits.append(2, '\0');
    for (QRgb c : {qRgb(0, 0, 255), qRgb(255, 255, 255)})
        bits.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
    bits.append(2, '\0');
    const QByteArray dib = makeDib(2, 2, 24, {}, bits);
    QByteArray p;
    // The operation code 0x00CC0020 comes low word first, then the colour usage. The rest runs
    // last to first: source height, width, y, x, then destination height, width, y, x.
    for (int v : {0x0020, 0x00CC, 0, 2, 2, 0, 0, 50, 50, 0, 0}) // SrcCopy, whole source
        WmfWriter::u16(p, quint16(v));
    WmfWriter w = canvas();
    w.raw(RecordType::StretchDib, p + dib);
    QByteArray q;
    // This record has no colour usage word, so it is one word shorter, and the bitmap behind it
    // starts earlier. It puts the same picture into the bottom right quarter.
    for (int v : {0x0020, 0x00CC, 2, 2, 0, 0, 50, 50, 50, 50}) // SrcCopy
        WmfWriter::u16(q, quint16(v));
    w.raw(RecordType::DibStretchBlt, q + dib);
    const QImage img = draw(w);
    EXPECT_TRUE(near(img.pixel(10, 10), Qt::blue));
    EXPECT_TRUE(near(img.pixel(40, 10), Qt::white));
    // Red is in the first stored row yet must appear at the bottom, which shows the rows being
    // turned over.
    EXPECT_TRUE(near(img.pixel(10, 40), Qt::red));
    EXPECT_TRUE(near(img.pixel(40, 40), Qt::green));
    EXPECT_TRUE(near(img.pixel(60, 60), Qt::blue));
    EXPECT_TRUE(clear(img.pixel(75, 25)));
}

TEST(WmfBitmaps, PatternBlitAndPatternBrush) {
    // 2 x 2 monochrome pattern: black and white checks.
    QByteArray bits("\x40\0\0\0\x80\0\0\0", 8);
    const QByteArray dib = makeDib(2, 2, 1, {qRgb(0, 0, 0), qRgb(255, 255, 255)}, bits);
    QByteArray p;
    WmfWriter::u16(p, 5);
    WmfWriter::u16(p, 0);
    WmfWriter w = canvas();
    w.raw(RecordType::DibCreatePatternBrush, p + dib).select(0);
    // The two operations use no source bitmap. The first paints with the selected pattern; the
    // second gives black whatever the brush.
    w.rec(RecordType::PatBlt, {0x0021, 0x00F0, 50, 50, 0, 0});   // PatCopy
    w.rec(RecordType::PatBlt, {0x0042, 0x0000, 50, 50, 50, 50}); // Blackness
    const QImage img = draw(w);
    const int black = countColored(img, QRect(0, 0, 50, 50), Qt::black);
    const int white = countColored(img, QRect(0, 0, 50, 50), Qt::white);
    // The square has 2500 pixels and an even check gives each colour about 1250, so 1000 leaves
    // room for blended edges.
    EXPECT_GT(black, 1000);
    EXPECT_GT(white, 1000);
    EXPECT_TRUE(near(img.pixel(75, 75), Qt::black));
}

TEST(WmfBitmaps, HugeDibIsRefused) {
    // The header claims 60000 x 60000 pixels of 3 bytes, about 10.8 GB, while 16 bytes are
    // present.
    const QByteArray dib = makeDib(60000, 60000, 24, {}, QByteArray(16, '\0'));
    QByteArray p;
    for (int v : {0x0020, 0x00CC, 0, 10, 10, 0, 0, 50, 50, 0, 0})
        WmfWriter::u16(p, quint16(v));
    WmfWriter w = canvas();
    w.raw(RecordType::StretchDib, p + dib);
    QString error;
    EXPECT_TRUE(renderImage(w.finish(), 1.0, Qt::transparent, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}

TEST(WmfLimits, HostileFilesStopAtTheCaps) {
    struct Case {
        const char* name;
        WmfWriter file;
    };
    WmfWriter points = canvas();
    QByteArray p;
    // 600 records of 16000 points come to 9.6 million points. They all coincide, so their number
    // is the load here, not the area they cover.
    WmfWriter::u16(p, 16000);
    p += QByteArray(16000 * 4, '\x10');
    for (int i = 0; i < 600; ++i)
        points.raw(RecordType::Polyline, p);
    WmfWriter fills = canvas();
    // A window of one unit stretches each unit rectangle over the whole picture. At the scale of 4
    // used below that is 400 x 400 pixels, filled 200000 times.
    fills.window(0, 0, 1, 1).solid(Qt::red);
    for (int i = 0; i < 200000; ++i)
        fills.rectangle(0, 0, 1, 1);
    WmfWriter saves = canvas();
    for (int i = 0; i < Limits::maxSavedStates + 1; ++i)
        saves.rec(RecordType::SaveDc, {});
    WmfWriter clips = canvas();
    {
        // One scan of 4000 spans, selected as the clip again and again.
        QByteArray region;
        // The scan's count is 8000 because each of the 4000 spans has two x values. The last span
        // ends at 3999 * 8 + 4 = 31996, which still fits a signed 16-bit coordinate.
        for (int v : {0, 6, 0, 0, 0, 1, 8000, 0, 0, 32000, 100, 8000, 0, 100})
            WmfWriter::u16(region, quint16(v));
        for (int k = 0; k < 4000; ++k) {
            WmfWriter::u16(region, quint16(k * 8));
            WmfWriter::u16(region, quint16(k * 8 + 4));
        }
        WmfWriter::u16(region, 8000);
        clips.raw(RecordType::CreateRegion, region);
        for (int i = 0; i < 100000; ++i)
            clips.rec(RecordType::SelectClipRegion, {0}).rectangle(0, 0, 10, 10);
    }
    WmfWriter polyCount = canvas();
    // 30000 points would need 60000 words after the count, but only two points are there.
    polyCount.rec(RecordType::Polygon, {30000, 0, 0, 10, 10});
    Case cases[] = {{"many points", points},
                    {"many large fills", fills},
                    {"deep saves", saves},
                    {"clip region churn", clips},
                    {"point count beyond record", polyCount}};
    for (auto& c : cases) {
        QString error;
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(renderImage(c.file.finish(), 4.0, Qt::transparent, &error).isNull()) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        // The time is printed for information only; the test demands a refusal with a message.
        std::printf("  %-28s %s (%lld ms)\n", c.name, qPrintable(error), timer.elapsed());
    }
}

// Renders at natural size and reports the work units spent (against Limits::maxWorkUnits).
struct Costed {
    // Stays null when parsing or drawing fails, so callers test it to tell a refusal from a
    // picture. After a failed parse, units and ms also keep their zeros.
    QImage image;
    QString error;
    qint64 units = 0;
    qint64 ms = 0;
};
Costed renderCosted(const QByteArray& bytes) {
    Costed out;
    QElapsedTimer timer;
    timer.start();
    const auto file = Metafile::parse(bytes, &out.error);
    if (!file)
        return out;
    QImage image(file->naturalSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    bool ok;
    {
        // The inner block destroys the painter, which ends painting on the image before the image
        // is copied into the result.
        QPainter painter(&image);
        ok = render(*file, painter, QRectF(image.rect()), &out.error, nullptr, &out.units);
    }
    if (ok)
        out.image = image;
    out.ms = timer.elapsed();
    return out;
}

// Coordinates are written as 16-bit two's complement, so -21976 is stored as 43560. They must fit
// a signed 16-bit number, and the number of points an unsigned one.
QByteArray polygonRecord(const QList<QPoint>& points) {
    QByteArray p;
    WmfWriter::u16(p, quint16(points.size()));
    for (const QPoint& pt : points) {
        WmfWriter::u16(p, quint16(qint16(pt.x())));
        WmfWriter::u16(p, quint16(qint16(pt.y())));
    }
    return p;
}

TEST(WmfLimits, StrokesToFarPointsCostWhatIsSeen) {
    // A window 3 units high stretched over 600 pixels puts y -21976 near the coordinate clamp; a pen 112
    // wide stroked the whole way there. Each record took seconds before strokes were cut to the device.
    WmfWriter w;
    // Each unit of y covers 200 pixels, which puts the far corner more than four million pixels
    // above the picture.
    w.placeable(0, 0, 600, 600, 96).window(0, 0, 600, 3).pen(PenStyle::Solid, 112, Qt::black).select(0);
    for (int i = 0; i < 5; ++i)
        w.raw(RecordType::Polygon, polygonRecord({{10, 1}, {500, 2}, {300, -21976}}));
    const Costed c = renderCosted(w.finish());
    std::printf("  far stroke x5: %lld units, %lld ms\n", c.units, c.ms);
    ASSERT_FALSE(c.image.isNull()) << qPrintable(c.error);
    EXPECT_LT(c.units, Limits::maxWorkUnits / 25) << "a 25th of the half-second budget: about 20 ms";
    // The side from (10, 1) to (500, 2) runs from pixel (10, 200) to (500, 400) and passes x 250
    // at about y 298, so the probe lies in the middle of the wide stroke.
    EXPECT_TRUE(near(c.image.pixel(250, 300), Qt::black)) << "the visible part of the stroke is drawn";
    EXPECT_TRUE(clear(c.image.pixel(590, 590)));
}

TEST(WmfLimits, DensePolygonsAreDrawnOrRefusedWithinTheBudget) {
    struct Case {
        const char* name;
        QByteArray file;
    };
    // 16,000 points in one record of 64 KB whose edges cross every row of the picture many times over.
    QList<QPoint> zigzag, scattered;
    // 7919 shares no factor with 600, so x visits all 600 columns before repeating: 0, 119, 238
    // and so on. In the zigzag y swings between 3 and -21976, so its edges pass over the full
    // height; in the other list y is spread in the same way as x.
    for (int i = 0; i < 16000; ++i) {
        zigzag << QPoint((i * 7919) % 600, i % 2 ? -21976 : 3);
        scattered << QPoint((i * 7919) % 600, int((i * 104729LL) % 600));
    }
    QList<QPoint> star; // a 65-point star 4000 px high took 20 s to fill smoothly
    for (int k = 0; k < 65; ++k) {
        // Each corner is 31 of 65 steps further round, about 172 degrees, so the edges run almost
        // through the centre and cross one another densely. As 31 and 65 share no factor, a single
        // outline visits all corners.
        const double a = 2 * M_PI * k * 31 / 65;
        star << QPoint(int(2000 + 2000 * std::cos(a)), int(2000 + 2000 * std::sin(a)));
    }
    WmfWriter wide;
    wide.placeable(0, 0, 600, 600, 96).window(0, 0, 600, 3).pen(PenStyle::Solid, 112, Qt::black).select(0);
    wide.raw(RecordType::Polygon, polygonRecord(zigzag));
    WmfWriter filled = canvas();
    filled.placeable(0, 0, 600, 600, 96)
        .pen(PenStyle::Solid, 1, Qt::black)
        .brush(BrushStyle::Solid, Qt::red)
        .select(0)
        .select(1);
    filled.raw(RecordType::Polygon, polygonRecord(scattered));
    WmfWriter stars;
    stars.placeable(0, 0, 4000, 4000, 96).solid(Qt::red);
    for (int i = 0; i < 100; ++i)
        stars.raw(RecordType::Polygon, polygonRecord(star));
    // Stars whose smoothing fits the budget one by one, but not all of them together.
    QList<QPoint> star17;
    for (int k = 0; k < 17; ++k) {
        // The same construction with 8 of 17 steps, about 169 degrees, on a radius of 500.
        const double a = 2 * M_PI * k * 8 / 17;
        star17 << QPoint(int(500 + 500 * std::cos(a)), int(500 + 500 * std::sin(a)));
    }
    WmfWriter smaller;
    smaller.placeable(0, 0, 1000, 1000, 96).solid(Qt::red);
    for (int i = 0; i < 100; ++i)
        smaller.raw(RecordType::Polygon, polygonRecord(star17));
    // One tooth after another, each reaching over the whole height: long edges that share every row.
    QList<QPoint> comb{{0, 4000}};
    // Each pass adds an edge up and an edge down over 4000 pixels, so rows within the picture are
    // crossed by 32 long edges.
    for (int k = 0; k < 16; ++k)
        comb << QPoint(k * 250, 0) << QPoint(k * 250 + 125, 4000);
    WmfWriter combs;
    combs.placeable(0, 0, 4000, 4000, 96).solid(Qt::red);
    for (int i = 0; i < 20; ++i)
        combs.raw(RecordType::Polygon, polygonRecord(comb));
    const Case cases[] = {{"16,000-point wide zigzag", wide.finish()},
                          {"16,000-point scattered fill", filled.finish()},
                          {"100 dense stars", stars.finish()},
                          {"100 17-point stars", smaller.finish()},
                          {"20 dense combs", combs.finish()}};
    // Drawing and refusing are both accepted. A refusal must name the drawing effort as its cause,
    // and a finished picture must have stayed within the budget.
    for (const Case& c : cases) {
        const Costed r = renderCosted(c.file);
        std::printf("  %-28s %s, %lld units, %lld ms\n", c.name,
                    r.image.isNull() ? qPrintable(QStringLiteral("abgelehnt: ") + r.error) : "gezeichnet",
                    r.units, r.ms);
        // Work is charged before it is done, so a refused file has charged more than it did.
        if (r.image.isNull())
            EXPECT_TRUE(r.error.contains(QStringLiteral("Zeichenaufwand"))) << c.name;
        else
            EXPECT_LE(r.units, Limits::maxWorkUnits) << c.name;
    }
}

TEST(WmfPicture, LoadsMetafilesByContentAndBitmapsThroughQt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WmfWriter w = canvas();
    w.solid(Qt::red).rectangle(0, 0, 100, 100);
    testsupport::writeFile(dir.filePath("bild.bmp"), w.finish()); // a metafile under a bitmap's name
    QImage bmp(10, 20, QImage::Format_RGB32);
    bmp.fill(Qt::blue);
    // The format is named because Qt would otherwise choose it by the file's suffix, which
    // deliberately does not match.
    ASSERT_TRUE(bmp.save(dir.filePath("unbenannt.wmf"), "BMP"));
    // Four bytes are too few for the 22-byte placeable header, so this file has to fail with a
    // message.
    testsupport::writeFile(dir.filePath("kaputt.wmf"), QByteArray("\xD7\xCD\xC6\x9A", 4));

    QString error;
    const QImage meta = wortava::pictures::loadPicture(dir.filePath("bild.bmp"), 2.0, &error);
    ASSERT_FALSE(meta.isNull()) << qPrintable(error);
    // The scale of 2 doubles the stored pixels but not the size on the page, which stays 100 x 100
    // through the device pixel ratio.
    EXPECT_EQ(meta.size(), QSize(200, 200));
    EXPECT_EQ(meta.deviceIndependentSize().toSize(), QSize(100, 100));
    EXPECT_TRUE(near(meta.pixel(100, 100), Qt::red));

    const QImage bitmap = wortava::pictures::loadPicture(dir.filePath("unbenannt.wmf"), 1.0, &error);
    ASSERT_FALSE(bitmap.isNull()) << qPrintable(error);
    EXPECT_EQ(bitmap.size(), QSize(10, 20));

    for (const char* name : {"kaputt.wmf", "fehlt.wmf"}) {
        // The second name is never written, so it stands for a missing file. Clearing the message
        // keeps one from an earlier load from satisfying the check.
        error.clear();
        EXPECT_TRUE(wortava::pictures::loadPicture(dir.filePath(name), 1.0, &error).isNull()) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }
}

TEST(WmfSizing, ViewportOriginMovesByFramePixels) {
    WmfWriter w = canvas();
    // The window doubles each unit to 2 pixels, but the viewport origin of x 10 is not doubled:
    // the red square covers columns 10 to 30 and rows 0 to 20.
    w.window(0, 0, 50, 50)
        .rec(RecordType::SetViewportOrg, {0, 10})
        .solid(Qt::red)
        .rectangle(0, 0, 10, 10); // y, x
    // The offset adds to the origin in force, y first: (10, 0) becomes (0, 60). The blue square
    // therefore covers columns 0 to 20 and rows 60 to 80.
    w.rec(RecordType::OffsetViewportOrg, {60, -10})
        .brush(BrushStyle::Solid, Qt::blue)
        .select(2)
        .rectangle(0, 0, 10, 10);
    const QImage img = draw(w);
    EXPECT_TRUE(clear(img.pixel(5, 5)));
    EXPECT_TRUE(near(img.pixel(20, 10), Qt::red));
    EXPECT_TRUE(near(img.pixel(10, 70), Qt::blue));
}

TEST(WmfObjects, RegionLayoutsAndShortRegionRecords) {
    // A record too short for a region header creates nothing: the next object takes slot 0.
    WmfWriter w = canvas();
    w.rec(RecordType::CreateRegion, {0, 6, 0, 0})
        .brush(BrushStyle::Solid, Qt::red)
        .pen(PenStyle::Null, 0, Qt::black)
        .select(0)
        .select(1);
    // The two-byte object count layout: one scan, span 0..40, rows 0..100.
    w.rec(RecordType::CreateRegion, {0, 6, 0, 30, 1, 4, 0, 0, 40, 100, 2, 0, 100, 0, 40, 2});
    w.rec(RecordType::SelectClipRegion, {2}).rectangle(0, 0, 100, 100);
    const QImage img = draw(w);
    EXPECT_TRUE(near(img.pixel(20, 50), Qt::red));
    EXPECT_TRUE(clear(img.pixel(60, 50)));
}

TEST(WmfBitmaps, MaskBlitsKeepTheBackgroundTransparent) {
    // The classic sprite: AND a mask (black where the sprite is), then OR the sprite (black elsewhere).
    auto mono = [](QRgb zero, QRgb one) {
        QByteArray bits;
        // 0xF0 is 1111 and 0x90 is 1001 in the four bits that count. The rows read the same from
        // top and bottom, so the storage order does not matter.
        for (int row = 0; row < 4; ++row) // 4 x 4, the middle 2 x 2 set to 0, the rest to 1
            bits += (row == 1 || row == 2) ? QByteArray("\x90\0\0\0", 4) : QByteArray("\xF0\0\0\0", 4);
        // Mask and sprite share the same bits and differ only in their two colours.
        return makeDib(4, 4, 1, {zero, one}, bits);
    };
    const QByteArray mask = mono(qRgb(0, 0, 0), qRgb(255, 255, 255));
    const QByteArray sprite = mono(qRgb(255, 0, 0), qRgb(0, 0, 0));
    auto blt = [](quint32 rop, const QByteArray& dib) {
        QByteArray p;
        for (int v : {int(rop & 0xFFFF), int(rop >> 16), 4, 4, 0, 0, 100, 100, 0, 0})
            WmfWriter::u16(p, quint16(v));
        return p + dib;
    };
    WmfWriter w = canvas();
    // The order matters: the AND first blackens the middle, then the OR adds red there. Elsewhere
    // AND with white and OR with black change nothing, so the background stays transparent.
    w.raw(RecordType::DibStretchBlt, blt(0x008800C6, mask))
        .raw(RecordType::DibStretchBlt, blt(0x00EE0086, sprite));
    const QImage img = draw(w);
    // Four source pixels spread over 100 make each 25 wide, so the sprite covers 25 to 75 in both
    // directions.
    EXPECT_TRUE(near(img.pixel(50, 50), Qt::red));
    EXPECT_TRUE(clear(img.pixel(10, 10)));
}

TEST(WmfText, FontWidthOfTheAverageKeepsTheNaturalWidth) {
    auto inkWidth = [](int width) {
        WmfWriter w = canvas();
        QByteArray p;
        // The words are height, width, two angles and weight, followed by 8 bytes of flags and a
        // face name padded to 32 bytes. A width of 0 leaves the font's own proportions.
        for (int v : {-20, width, 0, 0, 400})
            WmfWriter::u16(p, quint16(v));
        p += QByteArray(8, '\0') + QByteArray("Arial").leftJustified(32, '\0');
        w.rec(RecordType::SetBkMode, {code(BackgroundMode::Transparent)})
            .raw(RecordType::CreateFontIndirect, p)
            .select(0)
            .extTextOut(2, 2, "Hallo Welt");
        const QImage img = draw(w);
        int left = 100, right = -1;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (qAlpha(img.pixel(x, y)) > 100) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return right - left;
    };
    const int natural = inkWidth(0);
    EXPECT_NEAR(inkWidth(9), natural, 3); // Arial's average width at 20 px is about 9 px
    // Narrowing from about 9 to 4 should leave some 44 percent of the natural width; two thirds is
    // a generous limit for that.
    EXPECT_LT(inkWidth(4), natural * 2 / 3);
}

TEST(WmfLimits, ObjectChurnInAFullTableStaysCheap) {
    // A nearly full table with one slot freed and refilled over and over: each creation must find the
    // free slot directly (the test's time limit catches a scan of the whole table).
    WmfWriter w = canvas();
    // This fills all slots but the last, so while slot 5 is free there are two to choose from, and
    // the lower one must be taken each time.
    for (int i = 0; i < Limits::maxObjects - 1; ++i)
        w.brush(BrushStyle::Solid, Qt::red);
    for (int i = 0; i < 300000; ++i)
        w.remove(5).brush(BrushStyle::Solid, Qt::blue);
    // The pen must land in the last slot, which the loop may not have touched, and slot 5 must
    // hold the latest blue brush.
    w.pen(PenStyle::Null, 0, Qt::black).select(Limits::maxObjects - 1).select(5).rectangle(0, 0, 100, 100);
    QString error;
    const QImage img = renderImage(w.finish(), 1.0, Qt::transparent, &error);
    ASSERT_FALSE(img.isNull()) << qPrintable(error);
    EXPECT_TRUE(near(img.pixel(50, 50), Qt::blue));
}
