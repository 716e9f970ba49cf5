// SPDX-License-Identifier: EUPL-1.2
#include "platform/pictures/wmf/Dib.h"

#include "platform/pictures/wmf/ByteReader.h"
#include "platform/pictures/wmf/Metafile.h"
#include "platform/pictures/wmf/Records.h"

#include <QBuffer>
#include <QImageReader>

#include <array>
#include <bit>

namespace wortava::wmf {

namespace {

// Turns packed bitmap bytes into premultiplied images. decodeDib() passes one ByteReader through
// its steps, each leaving it where the next begins: the header, then either an embedded JPEG or
// PNG, or the colour table followed by run-length or plain rows. decodeBitmap16() handles the
// older layout on its own, with a given offset to the pixels. A bad header or table refuses the
// picture with a reason, while pixel data that ends early leaves the rest transparent.
constexpr quint32 BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_JPEG = 4, BI_PNG = 5;

std::optional<QImage> fail(QString* error, const QString& reason) {
    if (error)
        *error = reason;
    return std::nullopt;
}

// Asked before an image is allocated or decoded, and before 64-bit sizes are narrowed to int.
bool sizeAllowed(qint64 w, qint64 h) {
    return w > 0 && h > 0 && w <= Limits::maxDibSide && h <= Limits::maxDibSide &&
           w * h <= Limits::maxDibPixels;
}

// One colour channel cut out of a pixel by its mask and scaled to 0..255. Mask 0x07E0 gives shift
// 5, six bits, drop 0 and max 63; pixel 0x0400 then yields 32, and 32 * 255 / 63 = 129. A ten-bit
// mask drops its two low bits and has max 255. A zero mask keeps max 0, which value() answers with
// 0 instead of dividing by it.
struct Channel {
    quint32 mask = 0;
    int shift = 0;
    int drop = 0; // low bits beyond the 8 we keep
    quint32 max = 0;
    static Channel of(quint32 mask) {
        Channel c;
        c.mask = mask;
        if (mask) {
            c.shift = std::countr_zero(mask);
            const int width = std::popcount(mask >> c.shift);
            const int bits = std::min(8, width);
            c.drop = width - bits;
            c.max = (1u << bits) - 1;
        }
        return c;
    }
    int value(quint32 px) const {
        if (!max)
            return 0;
        return int((((px & mask) >> shift) >> drop) * 255 / max);
    }
};

// Follows the stream with a cursor that only moves right and away from the first stored row. The
// caller fills the image beforehand, because skipped pixels are not written here.
void decodeRle(QImage& img, QByteArrayView bits, bool four, const std::array<QRgb, 256>& table,
               bool topDown) {
    const int w = img.width();
    const int h = img.height();
    ByteReader r(bits);
    int x = 0;
    int y = 0; // rows from the bottom
    auto put = [&](int idx) {
        // Deltas and absolute runs can carry the cursor past the edge, so each write is checked; x
        // still advances, which keeps the pixels after it in their places.
        if (x < w && y < h) {
            const int row = topDown ? y : h - 1 - y;
            reinterpret_cast<QRgb*>(img.scanLine(row))[x] = table[idx & 0xFF];
        }
        ++x;
    };
    while (r.ok() && r.remaining() >= 2 && y < h) {
        const int count = r.u8();
        const int value = r.u8();
        if (count > 0) {
            // A run stops at the row's end and does not wrap. With 4 bits the two halves of the
            // byte alternate, high first: count 3 with value 0x5A gives 5, 10, 5.
            for (int i = 0; i < count && x < w; ++i)
                put(four ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // delta
            x += r.u8();
            y += r.u8();
        } else { // absolute run, padded to a word
            const int n = value;
            // Five 4-bit pixels take (5 + 1) / 2 = 3 bytes, an odd number, so one padding byte is
            // skipped after them.
            const int bytes = four ? (n + 1) / 2 : n;
            const QByteArrayView run = r.bytes(bytes);
            // A run cut short draws nothing; the pixels before it stay.
            if (!r.ok())
                break;
            for (int i = 0; i < n; ++i) {
                const int b = quint8(run[four ? i / 2 : i]);
                put(four ? ((i & 1) ? (b & 0x0F) : (b >> 4)) : b);
            }
            if (bytes & 1)
                r.skip(1);
        }
    }
}

using ColorTable = std::array<QRgb, 256>;

bool refuse(QString* error, const QString& reason) {
    if (error)
        *error = reason;
    return false;
}

struct DibHeader {
    // 64 bits, so that the lowest 32-bit height can lose its sign and the size products below do
    // not overflow.
    qint64 width = 0;
    qint64 height = 0; // without its sign, which `topDown` keeps
    bool topDown = false;
    quint16 bitCount = 0;
    quint32 compression = BI_RGB;
    quint32 colorsUsed = 0;
    std::array<quint32, 3> masks{0, 0, 0};
    bool core = false; // the old 12-byte header: 3-byte table entries

    // Bytes per stored row, rounded up to a multiple of four: 5 pixels of 24 bits are 120 bits,
    // (120 + 31) / 32 = 4 words, 16 bytes.
    qint64 stride() const { return ((width * bitCount + 31) / 32) * 4; }
};

// Leaves `r` at the colour table.
bool readHeader(ByteReader& r, DibHeader& h, QString* error) {
    const quint32 headerSize = r.u32();
    if (headerSize == 12) {
        h.core = true;
        // Unsigned here, so a bitmap with this header is never top-down, and its compression stays
        // BI_RGB.
        h.width = r.u16();
        h.height = r.u16();
        r.u16(); // planes
        h.bitCount = r.u16();
    } else if (headerSize >= 40 && headerSize <= 124) {
        h.width = r.s32();
        h.height = r.s32();
        r.u16(); // planes
        h.bitCount = r.u16();
        h.compression = r.u32();
        r.u32(); // image size, often zero
        r.u32();
        r.u32();
        h.colorsUsed = r.u32();
        r.u32();
        if (headerSize >= 52) {
            // A braced list is evaluated left to right, so the masks are read in the order red,
            // green, blue.
            h.masks = {r.u32(), r.u32(), r.u32()};
        }
        // Passes over header fields not used here. This counts on the reader having begun at the
        // header's first byte, as pos() is compared with the header's own size.
        r.skip(headerSize - r.pos());
        // A 40-byte header has no room for masks, so they follow it; from 52 bytes on they were
        // read above as part of it.
        if (headerSize == 40 && h.compression == BI_BITFIELDS)
            h.masks = {r.u32(), r.u32(), r.u32()};
    } else {
        return refuse(error, QStringLiteral("unbekannter Bitmap-Kopf"));
    }
    // A failed read stays recorded in the reader, so this one check covers all the fields above.
    if (!r.ok())
        return refuse(error, QStringLiteral("Bitmap-Kopf unvollständig"));
    // The sign has to be taken before the next line removes it, and the size check needs the
    // positive height.
    h.topDown = h.height < 0;
    h.height = std::abs(h.height);
    if (!sizeAllowed(h.width, h.height))
        return refuse(error, QStringLiteral("Bitmap-Maße ungültig"));
    return true;
}

std::optional<QImage> decodeEmbedded(QByteArrayView bytes, const DibHeader& h, QString* error) {
    QByteArray embedded = bytes.toByteArray();
    QBuffer buffer(&embedded);
    QImageReader reader(&buffer);
    // The embedded file has dimensions of its own, which need not match the header's; they are
    // checked before read() allocates for them.
    const QSize s = reader.size();
    if (!s.isValid() || !sizeAllowed(s.width(), s.height()))
        return fail(error, QStringLiteral("eingebettetes Bild ungültig"));
    QImage img = reader.read();
    if (img.isNull()) {
        // Only printers take these; a damaged one draws nothing, as a screen would.
        QImage blank(int(h.width), int(h.height), QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Run-length data goes only with its own depth, and masks only with 16 or 32 bits. The row
// decoders and rowDecoder() rely on this check.
bool supported(const DibHeader& h) {
    const quint16 bits = h.bitCount;
    const bool validDepth = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    const bool validCompression = h.compression == BI_RGB || (h.compression == BI_RLE8 && bits == 8) ||
                                  (h.compression == BI_RLE4 && bits == 4) ||
                                  (h.compression == BI_BITFIELDS && (bits == 16 || bits == 32));
    return validDepth && validCompression;
}

// The colours of an indexed bitmap; a deeper one may carry a palette for the display, skipped.
bool readColorTable(ByteReader& r, const DibHeader& h, quint16 colorUsage, ColorTable& table,
                    QString* error) {
    // An index beyond the stored entries then shows black, and with 256 slots no 8-bit index can
    // leave the table.
    table.fill(qRgb(0, 0, 0));
    if (h.bitCount <= 8) {
        const quint32 natural = 1u << h.bitCount;
        quint32 entries = h.colorsUsed ? h.colorsUsed : natural;
        if (entries > 256 * 16)
            return refuse(error, QStringLiteral("Farbtabelle ungültig"));
        // Some writers store a shorter table than the header implies; the pixels at the end tell.
        const qint64 entrySize = colorUsage == code(ColorUsage::PalColors) ? 2 : (h.core ? 3 : 4);
        // Only uncompressed pixels have a size known from the header. Take 4 x 4 pixels of 8 bits
        // with 80 bytes left: the pixels need 16, leaving 64, so at most 16 four-byte entries are
        // read instead of 256.
        const qint64 pixelBytes = h.stride() * h.height;
        const qint64 room = r.remaining() - pixelBytes;
        if (h.compression == BI_RGB && room >= 0 && qint64(entries) * entrySize > room)
            entries = quint32(room / entrySize);
        for (quint32 i = 0; i < entries && r.ok(); ++i) {
            QRgb c;
            if (colorUsage == code(ColorUsage::PalColors)) {
                const int idx = r.u16();
                // Spreads the index over the grey range: with 16 colours, index 3 becomes 3 * 255
                // / 15 = 51.
                const int g = natural > 1 ? int(idx * 255 / (natural - 1)) & 0xFF : 0;
                c = qRgb(g, g, g);
            } else {
                const int b = r.u8(), g = r.u8(), rd = r.u8();
                if (!h.core)
                    r.u8();
                c = qRgb(rd, g, b);
            }
            // Entries past 256 are still read, so that the reader ends up at the pixels, but are
            // not kept.
            if (i < 256)
                table[i] = c;
        }
    } else if (h.colorsUsed && h.colorsUsed <= 65536) {
        r.skip(qsizetype(h.colorsUsed) * (h.core ? 3 : 4)); // an optional palette for the display
    }
    if (!r.ok())
        return refuse(error, QStringLiteral("Farbtabelle unvollständig"));
    return true;
}

// What a row of any depth needs: the colour table of the indexed ones, the channels of the others.
struct Pixels {
    // A reference, so a Pixels must not outlive the table it was made with.
    const ColorTable& table;
    Channel red, green, blue;
};
using RowDecoder = void (*)(const quint8* src, QRgb* dst, qint64 width, const Pixels& p);

// The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
void row1(const quint8* src, QRgb* dst, qint64 width, const Pixels& p) {
    for (qint64 x = 0; x < width; ++x)
        dst[x] = p.table[(src[x >> 3] >> (7 - (x & 7))) & 1];
}

// Two pixels a byte, the left one in the high half.
void row4(const quint8* src, QRgb* dst, qint64 width, const Pixels& p) {
    for (qint64 x = 0; x < width; ++x)
        dst[x] = p.table[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
}

void row8(const quint8* src, QRgb* dst, qint64 width, const Pixels& p) {
    for (qint64 x = 0; x < width; ++x)
        dst[x] = p.table[src[x]];
}

void row16(const quint8* src, QRgb* dst, qint64 width, const Pixels& p) {
    for (qint64 x = 0; x < width; ++x) {
        const quint32 px = quint32(src[2 * x]) | (quint32(src[2 * x + 1]) << 8);
        dst[x] = qRgb(p.red.value(px), p.green.value(px), p.blue.value(px));
    }
}

// Bytes are stored blue, green, red.
void row24(const quint8* src, QRgb* dst, qint64 width, const Pixels&) {
    for (qint64 x = 0; x < width; ++x)
        dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
}

// The result is opaque whatever the pixel holds, as qRgb() sets full alpha and only the three
// colour channels are extracted.
void row32(const quint8* src, QRgb* dst, qint64 width, const Pixels& p) {
    for (qint64 x = 0; x < width; ++x) {
        const quint32 px = quint32(src[4 * x]) | (quint32(src[4 * x + 1]) << 8) |
                           (quint32(src[4 * x + 2]) << 16) | (quint32(src[4 * x + 3]) << 24);
        dst[x] = qRgb(p.red.value(px), p.green.value(px), p.blue.value(px));
    }
}

// The default stands for 32 bits, the one depth left after supported().
RowDecoder rowDecoder(quint16 bitCount) {
    switch (bitCount) {
    case 1:
        return row1;
    case 4:
        return row4;
    case 8:
        return row8;
    case 16:
        return row16;
    case 24:
        return row24;
    default:
        return row32;
    }
}

// Uncompressed or bit-field rows. Short pixel data leaves the missing rows transparent rather than
// failing the picture.
void decodeRows(QImage& img, QByteArrayView bits, const DibHeader& h, const ColorTable& table) {
    // For plain RGB the fixed masks replace any that a longer header brought along. At 16 bits
    // this means five bits a channel, so 0x7FFF comes out white.
    std::array<quint32, 3> masks = h.masks;
    if (h.bitCount == 16 && h.compression == BI_RGB)
        masks = {0x7C00, 0x03E0, 0x001F};
    if (h.bitCount == 32 && h.compression == BI_RGB)
        masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
    const Pixels pixels{table, Channel::of(masks[0]), Channel::of(masks[1]), Channel::of(masks[2])};
    const RowDecoder decode = rowDecoder(h.bitCount);
    const qint64 stride = h.stride();
    img.fill(Qt::transparent);
    for (qint64 row = 0; row < h.height; ++row) {
        const qint64 start = row * stride;
        // The whole stride must be there before a row is decoded, since the decoders do no bounds
        // checks. Rows lie in order, so after one short row none can follow.
        if (start + stride > bits.size())
            break;
        const auto* src = reinterpret_cast<const quint8*>(bits.data() + start);
        auto* dst = reinterpret_cast<QRgb*>(img.scanLine(int(h.topDown ? row : h.height - 1 - row)));
        decode(src, dst, h.width, pixels);
    }
}

} // namespace

std::optional<QImage> decodeDib(QByteArrayView dib, quint16 colorUsage, QString* error) {
    ByteReader r(dib);
    DibHeader h;
    if (!readHeader(r, h, error))
        return std::nullopt;
    // Comes before supported(), which would refuse these two compressions.
    if (h.compression == BI_JPEG || h.compression == BI_PNG)
        return decodeEmbedded(r.rest(), h, error);
    if (!supported(h))
        return fail(error, QStringLiteral("Bitmap-Format nicht unterstützt"));
    ColorTable table;
    if (!readColorTable(r, h, colorUsage, table, error))
        return std::nullopt;

    QImage img(int(h.width), int(h.height), QImage::Format_ARGB32_Premultiplied);
    if (img.isNull())
        return fail(error, QStringLiteral("kein Speicher für die Bitmap"));
    const QByteArrayView bits = r.rest();
    if (h.compression == BI_RLE8 || h.compression == BI_RLE4) {
        // A new QImage holds uninitialised memory, and the stream may leave pixels out.
        img.fill(Qt::transparent);
        decodeRle(img, bits, h.compression == BI_RLE4, table, h.topDown);
    } else {
        decodeRows(img, bits, h, table);
    }
    return img;
}

// `bitsOffset` counts from the start of `bytes`, where the header begins too, and must not be
// negative. Rows run from the top, unlike those of a usual DIB.
std::optional<QImage> decodeBitmap16(QByteArrayView bytes, qsizetype bitsOffset, QColor zero, QColor one,
                                     QString* error) {
    ByteReader r(bytes);
    r.u16(); // type
    const qint64 width = r.s16();
    const qint64 height = r.s16();
    const qint64 widthBytes = r.s16();
    const int planes = r.u8();
    const int bitsPixel = r.u8();
    if (!r.ok())
        return fail(error, QStringLiteral("Bitmap-Kopf unvollständig"));
    // The sizes are signed, so a negative one is refused here. The row length must hold all its
    // pixels, which keeps the loop below inside its row: 10 pixels of 1 bit need (10 + 7) / 8 = 2
    // bytes.
    if (!sizeAllowed(width, height) || planes != 1 || widthBytes < (width * bitsPixel + 7) / 8)
        return fail(error, QStringLiteral("Bitmap-Maße ungültig"));
    if (bitsPixel != 1 && bitsPixel != 4 && bitsPixel != 8 && bitsPixel != 16 && bitsPixel != 24 &&
        bitsPixel != 32)
        return fail(error, QStringLiteral("Bitmap-Format nicht unterstützt"));
    if (bitsOffset > bytes.size())
        return fail(error, QStringLiteral("Bitmap unvollständig"));
    const QByteArrayView bits = bytes.sliced(bitsOffset);
    QImage img(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (img.isNull())
        return fail(error, QStringLiteral("kein Speicher für die Bitmap"));
    img.fill(Qt::transparent);
    // The two colours may be translucent, and the image format wants them premultiplied; the other
    // depths give opaque pixels, which need no such step.
    const QRgb c0 = qPremultiply(zero.rgba()), c1 = qPremultiply(one.rgba());
    for (qint64 row = 0; row < height; ++row) {
        if ((row + 1) * widthBytes > bits.size())
            break;
        const auto* src = reinterpret_cast<const quint8*>(bits.data() + row * widthBytes);
        auto* dst = reinterpret_cast<QRgb*>(img.scanLine(int(row)));
        for (qint64 x = 0; x < width; ++x) {
            switch (bitsPixel) {
            case 1:
                dst[x] = ((src[x >> 3] >> (7 - (x & 7))) & 1) ? c1 : c0;
                break;
            // Without the device's palette, indexed pixels become a grey ramp.
            case 4: {
                // Times 17 stretches 0..15 to exactly 0..255.
                const int v = ((src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F) * 17;
                dst[x] = qRgb(v, v, v);
                break;
            }
            case 8:
                dst[x] = qRgb(src[x], src[x], src[x]);
                break;
            case 16: {
                const int px = src[2 * x] | (src[2 * x + 1] << 8);
                dst[x] =
                    qRgb(((px >> 10) & 31) * 255 / 31, ((px >> 5) & 31) * 255 / 31, (px & 31) * 255 / 31);
                break;
            }
            // 24 or 32 bits: blue, green and red come first, and a fourth byte is ignored.
            default: {
                const int n = bitsPixel / 8;
                dst[x] = qRgb(src[n * x + 2], src[n * x + 1], src[n * x]);
                break;
            }
            }
        }
    }
    return img;
}

} // namespace wortava::wmf
