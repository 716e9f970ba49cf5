// SPDX-License-Identifier: EUPL-1.2
#include "platform/pictures/wmf/Metafile.h"

#include "platform/pictures/wmf/ByteReader.h"
#include "platform/pictures/wmf/Player.h"
#include "platform/pictures/wmf/Records.h"

#include <cmath>

namespace wortava::wmf {

namespace {

constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
constexpr int kPlaceableSize = 22;
constexpr int kHeaderSize = 18;

bool fail(QString* error, const QString& reason) {
    if (error)
        *error = reason;
    return false;
}

bool plausibleHeader(QByteArrayView bytes) {
    ByteReader r(bytes);
    const quint16 type = r.u16();
    const quint16 headerWords = r.u16();
    const quint16 version = r.u16();
    return r.ok() && (type == 1 || type == 2) && headerWords == 9 && (version == 0x0100 || version == 0x0300);
}

// Standard files carry no unit. A window extent of more than 3000 units is taken as twips (a picture of a
// few inches drawn at 1440 units per inch, as drawing programs write them); a smaller one as screen pixels.
constexpr double kLargeExtent = 3000.0;

} // namespace

bool Metafile::looksLikeMetafile(QByteArrayView head) {
    ByteReader r(head);
    if (r.u32() == kPlaceableKey && r.ok())
        return true;
    return plausibleHeader(head);
}

std::optional<Metafile> Metafile::parse(QByteArray data, QString* error) {
    Metafile mf;
    if (data.size() > Limits::maxFileBytes) {
        fail(error, QStringLiteral("Datei zu groß"));
        return std::nullopt;
    }
    mf.data_ = std::move(data);
    const QByteArrayView bytes(mf.data_);
    qsizetype pos = 0;
    {
        ByteReader r(bytes);
        if (r.u32() == kPlaceableKey && r.ok()) {
            r.u16(); // handle, always zero
            const qint16 left = r.s16();
            const qint16 top = r.s16();
            const qint16 right = r.s16();
            const qint16 bottom = r.s16();
            const quint16 inch = r.u16();
            if (!r.ok() || bytes.size() < kPlaceableSize) {
                fail(error, QStringLiteral("Kopf unvollständig"));
                return std::nullopt;
            }
            if (inch == 0) {
                fail(error, QStringLiteral("Maßeinheit null"));
                return std::nullopt;
            }
            mf.placeable_ = true;
            // Kept raw: an inverted box is still drawable, with its sides swapped.
            mf.bbox_ = QRect(left, top, right - left, bottom - top);
            mf.unitsPerInch_ = inch;
            pos = kPlaceableSize;
        }
    }
    if (bytes.size() - pos < kHeaderSize || !plausibleHeader(bytes.sliced(pos))) {
        fail(error, QStringLiteral("kein Windows-Metafile"));
        return std::nullopt;
    }
    {
        ByteReader r(bytes.sliced(pos, kHeaderSize));
        r.skip(10);
        mf.objectCount_ = r.u16();
    }
    pos += kHeaderSize;

    // The header's size field is not trusted: the records themselves say where the data ends.
    bool sawEof = false;
    while (bytes.size() - pos >= 6) {
        ByteReader r(bytes.sliced(pos, 6));
        const quint32 words = r.u32();
        const quint16 function = r.u16();
        if (words < 3) {
            fail(error, QStringLiteral("Datensatz mit ungültiger Länge"));
            return std::nullopt;
        }
        if (words > quint32((bytes.size() - pos) / 2)) {
            if (RecordType(function) == RecordType::Eof) { // some writers end with a short EOF record
                sawEof = true;
                break;
            }
            fail(error, QStringLiteral("Datensatz reicht über das Dateiende"));
            return std::nullopt;
        }
        if (RecordType(function) == RecordType::Eof) {
            sawEof = true;
            break;
        }
        if (int(mf.records_.size()) >= Limits::maxRecords) {
            fail(error, QStringLiteral("zu viele Datensätze"));
            return std::nullopt;
        }
        const qsizetype length = qsizetype(words) * 2;
        mf.records_.push_back(Record{function, pos + 6, length - 6});
        pos += length;
    }
    // A file that simply stops after a whole record is still drawn; a torn record is not.
    if (!sawEof && pos != bytes.size()) {
        fail(error, QStringLiteral("Datei endet mitten in einem Datensatz"));
        return std::nullopt;
    }
    if (!mf.computeFrame(error))
        return std::nullopt;
    return mf;
}

bool Metafile::computeFrame(QString* error) {
    QSizeF natural;
    if (placeable_) {
        const double bw = std::abs(double(bbox_.width()));
        const double bh = std::abs(double(bbox_.height()));
        natural = QSizeF(bw * 96.0 / unitsPerInch_, bh * 96.0 / unitsPerInch_);
        frame_.defaultOrigin = QPointF(std::min(bbox_.x(), bbox_.x() + bbox_.width()),
                                       std::min(bbox_.y(), bbox_.y() + bbox_.height()));
        frame_.defaultExtent = QSizeF(std::max(1.0, bw), std::max(1.0, bh));
    } else {
        // The first window extent the file sets (with the origin set before it) frames the picture.
        QPointF org;
        std::optional<QSizeF> ext;
        for (const Record& rec : records_) {
            if (rec.type() != RecordType::SetWindowOrg && rec.type() != RecordType::SetWindowExt)
                continue;
            ByteReader r(params(rec));
            const qint16 y = r.s16();
            const qint16 x = r.s16();
            if (!r.ok())
                continue;
            if (rec.type() == RecordType::SetWindowOrg) {
                org = QPointF(x, y);
            } else if (x != 0 && y != 0) {
                ext = QSizeF(x, y);
                break;
            }
        }
        if (ext) {
            const double w = std::abs(ext->width());
            const double h = std::abs(ext->height());
            const double perPixel = std::max(w, h) > kLargeExtent ? 1440.0 / 96.0 : 1.0;
            natural = QSizeF(w / perPixel, h / perPixel);
            frame_.defaultOrigin = org;
            frame_.defaultExtent = *ext;
        } else {
            // No window at all: logical units are pixels, and the picture is what it draws.
            Frame unit{QSizeF(1, 1), QPointF(0, 0), QSizeF(1, 1), QPointF(0, 0)};
            QRectF drawn;
            if (!measureDrawing(*this, unit, &drawn, error))
                return false;
            if (drawn.isEmpty())
                drawn = QRectF(0, 0, 1, 1);
            natural = drawn.size();
            frame_.defaultOrigin = QPointF(0, 0);
            frame_.defaultExtent = QSizeF(std::max(1, int(std::lround(natural.width()))),
                                          std::max(1, int(std::lround(natural.height()))));
            frame_.shift = drawn.topLeft();
        }
    }
    int w = std::max(1, int(std::lround(natural.width())));
    int h = std::max(1, int(std::lround(natural.height())));
    frame_.size = QSizeF(w, h);
    // A picture larger than the cap keeps its proportions and shrinks to fit.
    if (w > Limits::maxNaturalSide || h > Limits::maxNaturalSide) {
        const double f = double(Limits::maxNaturalSide) / std::max(w, h);
        w = std::max(1, int(w * f));
        h = std::max(1, int(h * f));
        frame_.size = QSizeF(w, h);
        frame_.shift *= f;
    }
    natural_ = QSize(w, h);
    return true;
}

} // namespace wortava::wmf
