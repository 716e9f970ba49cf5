// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "platform/pictures/wmf/Records.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace wortava::wmf {

// Caps that keep a hostile file from costing more than a moment and a few dozen megabytes.
struct Limits {
    static constexpr qsizetype maxFileBytes = 64 * 1024 * 1024;
    static constexpr int maxRecords = 2'000'000;
    static constexpr int maxObjects = 16384;
    static constexpr int maxSavedStates = 1024;
    static constexpr int maxNaturalSide = 4096;
    static constexpr qint64 maxDibPixels = 16 * 1024 * 1024;
    static constexpr int maxDibSide = 32768;
    // Points, glyphs, region rectangles and records together.
    static constexpr qint64 maxWorkUnits = 4'000'000;
    // Output pixels touched by fills, strokes, glyphs and bitmaps together.
    static constexpr qint64 maxPaintedPixels = 600'000'000;
};

struct Record {
    quint16 function = 0; // as read; a RecordType unless the file holds one we do not know
    RecordType type() const { return RecordType(function); }
    qsizetype offset = 0; // of the parameters, in the file
    qsizetype length = 0; // of the parameters, in bytes
};

// How the file's logical space is laid onto its natural frame (in 96 dpi pixels): the window, by default
// `defaultOrigin`/`defaultExtent`, is stretched onto 0,0..size, then moved by -shift.
struct Frame {
    QSizeF size;
    QPointF defaultOrigin;
    QSizeF defaultExtent;
    QPointF shift;
};

// A structurally checked metafile: header read, records framed up to the EOF record, natural size known.
class Metafile {
public:
    static std::optional<Metafile> parse(QByteArray data, QString* error = nullptr);
    // True when the first bytes are a placeable key or a plausible standard header.
    static bool looksLikeMetafile(QByteArrayView head);

    bool isPlaceable() const { return placeable_; }
    QRect boundingBox() const { return bbox_; }
    int unitsPerInch() const { return unitsPerInch_; }
    int headerObjectCount() const { return objectCount_; }

    // Size at 96 dpi, in pixels, never empty.
    QSize naturalSize() const { return natural_; }
    const Frame& frame() const { return frame_; }

    const std::vector<Record>& records() const { return records_; }
    QByteArrayView params(const Record& r) const { return QByteArrayView(data_).sliced(r.offset, r.length); }

private:
    QByteArray data_;
    std::vector<Record> records_;
    bool placeable_ = false;
    QRect bbox_;
    int unitsPerInch_ = 0;
    int objectCount_ = 0;
    QSize natural_;
    Frame frame_;

    bool computeFrame(QString* error);
};

} // namespace wortava::wmf
