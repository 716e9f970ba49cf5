// SPDX-License-Identifier: EUPL-1.2
#include "platform/pictures/wmf/Player.h"

#include "platform/pictures/wmf/ByteReader.h"
#include "platform/pictures/wmf/Dib.h"
#include "platform/pictures/wmf/Geometry.h"
#include "platform/pictures/wmf/Records.h"
#include "platform/pictures/wmf/TextDecoding.h"

#include "platform/text/Cp1252.h"
#include "platform/text/FontFaces.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>
#include <set>
#include <variant>

namespace wortava::wmf {

namespace {

// Plays the records of a parsed Windows metafile onto a QPainter or, with no painter, works out
// the bounds of what they would paint. play() walks the records, and record() offers each one to
// the record families in turn until one claims it. Handlers change the drawing state, fill the
// object table, or draw by mapping logical coordinates through the current window into frame
// pixels, which one fixed transform takes to the device. They share a budget of work, and the
// first one to return false ends playback. Clip changes wait for the next drawing call, so
// beginDraw() comes before painting.
std::atomic<bool> smoothEverything{false};

// Relaxed order is enough because the flag stands alone: no other data is published through it.
// When it is set, chargeRaster() smooths every path whatever that costs, and the cost is still
// charged, so a path that would have been drawn unsmoothed can then exhaust the budget and end
// playback.
bool smoothingForced() {
    return smoothEverything.load(std::memory_order_relaxed);
}

// Frame coordinates are clamped here: far beyond any picture, well inside the rasteriser's fixed point.
constexpr double kCoordLimit = 4'000'000.0;
// Work units of one painter call and of one glyph: each costs about as much as a dozen points.
constexpr qint64 kDrawCost = 16;
// Text is charged by its bytes, before decoding: a string of 100 bytes costs 100 * 16 + 16 = 1616
// units with the call itself.
constexpr qint64 kGlyphCost = 16;
// Handing a clip path to the painter costs far more per element than drawing one.
constexpr qint64 kClipElementCost = 32;
// The scan converter: the cells (pixels an edge passes through) one work unit buys; for Qt's smoothing
// converter, the cells one of its bands holds and the cells it walks again band by band for one unit
// (see Player::chargeRaster; fitted to its timings on the machines we have).
constexpr double kCellsPerUnit = 3;
constexpr double kSmoothBandCells = 340;
constexpr double kWalkedCellsPerUnit = 3.5;
// Glyphs are laid out at this pixel size and scaled, so small fonts keep their exact size.
constexpr int kFontDesignSize = 256;

// The defaults matter: DcState starts with this pen, so a file that draws before selecting one
// gets a solid black line. A width of 0 means one frame pixel, see penWidth().
struct PenObj {
    PenStyle style = PenStyle::Solid;
    PenEndCap cap = PenEndCap::Round;
    PenJoin join = PenJoin::Round;
    int width = 0;
    QColor color = Qt::black;
};

// The pattern image has a meaning just for the pattern styles. If it is null there, makeBrush()
// falls back to the plain colour. The solid white default is the brush in force until the file
// selects another.
struct BrushObj {
    BrushStyle style = BrushStyle::Solid;
    QColor color = Qt::white;
    HatchStyle hatch = HatchStyle::Horizontal;
    QImage pattern;
};

// Height keeps its sign because textFont() reads negative and positive values differently, and 0
// as a request for a default size. Escapement is in tenths of a degree.
struct FontObj {
    int height = 0;
    int width = 0;
    int escapement = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    quint8 charset = 0;
    QString face;
};

// Region paths stay in logical units and are mapped when they are used, so the same region can
// land elsewhere after the window has changed. A clip, in contrast, is mapped once when it is set.
struct RegionObj {
    QPainterPath path; // logical units
};

// Palettes are not used for drawing, but they must occupy a slot: handles are slot numbers, and
// leaving one out would shift every object created after it.
struct OtherObj {}; // palettes and whatever else takes a slot

using Object = std::variant<std::monostate, PenObj, BrushObj, FontObj, RegionObj, OtherObj>;

// Everything SaveDc keeps and RestoreDc brings back, copied as a whole. Pen, brush and font are
// copies of the table's objects, so deleting an object does not disturb a state that has it
// selected. A clip without a value means that nothing is clipped.
struct DcState {
    QPointF winOrg;
    QSizeF winExt;
    QPointF viewOrg; // frame pixels
    MapMode mapMode = MapMode::Text;
    PenObj pen;
    BrushObj brush;
    FontObj font;
    QColor textColor = Qt::black;
    QColor bkColor = Qt::white;
    BackgroundMode bkMode = BackgroundMode::Opaque;
    quint16 textAlign = 0;
    BinaryRasterOp rop2 = BinaryRasterOp::CopyPen;
    PolyFillMode polyFillMode = PolyFillMode::Alternate;
    int stretchMode = 1;
    int charExtra = 0;
    int breakCount = 0; // text justification: extra logical units spread over the spaces
    int breakExtra = 0;
    QPointF cp;                       // logical
    std::optional<QPainterPath> clip; // frame coordinates
};

QColor readColor(ByteReader& r) {
    const int red = r.u8(), green = r.u8(), blue = r.u8();
    r.u8(); // palette flags: we draw every colour as RGB
    return QColor(red, green, blue);
}

// Whether the machine has a face of its own (not one we stand in with); asked once per face.
bool isInstalled(const QString& face) {
    // The cache and its mutex are shared by all players in the process, so pictures may be played
    // on several threads. The lock is held during the lookup in the font database as well, and the
    // answer stays for the life of the process: a font installed later is not noticed.
    static std::mutex mutex;
    static std::map<QString, bool> known;
    std::lock_guard lock(mutex);
    auto it = known.find(face);
    if (it == known.end())
        it = known.emplace(face, !face.isEmpty() && QFontDatabase::hasFamily(face)).first;
    return it->second;
}

// Whether the machine has a glyph for the one character `text` in `font` or a fallback: a symbol mapped
// to a character no font here has is drawn as nothing rather than as a box.
bool drawable(const QString& text, const QFont& font) {
    static std::mutex mutex;
    static std::map<std::pair<QString, QString>, bool> known;
    // The key holds the family and the text but not weight, slant or stretch, so the first answer
    // serves all variants of a family.
    const auto key = std::make_pair(font.family(), text);
    {
        // The lock is released before the text is laid out, so a slow layout does not hold up
        // other threads. Two threads may then work out the same entry; emplace() keeps the first
        // and both come to a result of their own.
        std::lock_guard lock(mutex);
        if (const auto it = known.find(key); it != known.end())
            return it->second;
    }
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    // Glyph number 0 is the font's missing-glyph box. One such glyph in any run is enough to call
    // the text not drawable; a layout without runs counts as drawable.
    bool found = true;
    for (const QGlyphRun& run : layout.glyphRuns())
        for (const quint32 glyph : run.glyphIndexes())
            found = found && glyph != 0;
    std::lock_guard lock(mutex);
    known.emplace(key, found);
    return found;
}

// The average character width a font's width field is measured against: the classic weighting of the
// lower-case letters and the space. Newer fonts' own average covers all glyphs and comes out wider.
double averageCharWidth(const QFontMetricsF& fm) {
    // The 27 weights, a to z and then the space, add up to 1000, which is why the sum is divided
    // by 1000. A font in which each of these advances is 120 therefore gives an average of exactly
    // 120.
    static constexpr int weights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6,  35, 20, 56,
                                        56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2,  166};
    double sum = 0;
    for (int i = 0; i < 26; ++i)
        sum += weights[i] * fm.horizontalAdvance(QChar(u'a' + i));
    sum += weights[26] * fm.horizontalAdvance(QChar(u' '));
    return sum / 1000.0;
}

// Builds one 8 by 8 tile that the brush repeats, so each line pattern has to meet itself at the
// tile's edges: the horizontal hatch uses one row in eight, the diagonals run from corner to
// corner. A transparent bg leaves gaps through which the picture shows.
QImage hatchImage(HatchStyle hatch, const QColor& fg, const QColor& bg) {
    QImage img(8, 8, QImage::Format_ARGB32_Premultiplied);
    img.fill(bg);
    // Pixels are written straight into a premultiplied image, so the colour has to be
    // premultiplied too.
    const QRgb c = qPremultiply(fg.rgba());
    for (int y = 0; y < 8; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < 8; ++x) {
            bool on = false;
            switch (hatch) {
            case HatchStyle::Horizontal:
                on = y == 7;
                break;
            case HatchStyle::Vertical:
                on = x == 0;
                break;
            case HatchStyle::FDiagonal:
                on = x == y;
                break;
            case HatchStyle::BDiagonal:
                on = x == 7 - y;
                break;
            case HatchStyle::Cross:
                on = y == 7 || x == 0;
                break;
            default: // HatchStyle::DiagCross, and what no writer should give
                on = x == y || x == 7 - y;
                break;
            }
            if (on)
                row[x] = c;
        }
    }
    return img;
}

// A ROP3 code reads its source when the result differs between source 0 and 1.
bool ropUsesSource(RasterOp rop) {
    // The third byte of the code is a truth table indexed by pattern, source and destination bits,
    // with source worth 2. Shifting by 2 lines up the entries for source 1 with those for source
    // 0. SRCCOPY has 0xCC: 0x33 against 0x00, so the source counts. PATCOPY has 0xF0: 0x30 against
    // 0x30, so it does not.
    const quint32 idx = (code(rop) >> 16) & 0xFF;
    return ((idx >> 2) & 0x33) != (idx & 0x33);
}

// Makes fully opaque pixels of the colour `key` transparent, so that the composition which follows
// leaves the destination alone there. `key` must carry alpha 0xFF, since the pixel is compared
// with its alpha bits set. Partly transparent pixels are kept even if their colour bits match.
QImage keyedOut(const QImage& src, QRgb key) {
    QImage out = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((row[x] | 0xFF000000u) == key && qAlpha(row[x]) == 255)
                row[x] = 0;
    }
    return out;
}

// One player serves one playback: its budget, object table and state start fresh and are not reset
// by play(). It refers to the metafile, the painter and the cancel flag without owning them, so
// all three must outlive it; the frame is copied.
class Player {
public:
    Player(const Metafile& file, const Frame& frame, QPainter* painter, const QTransform& base,
           const std::atomic<bool>* cancel = nullptr)
        : file_(file)
        , frame_(frame)
        , painter_(painter)
        , base_(base)
        , cancel_(cancel) {
        // Until the file sets a window of its own, the frame's default window applies, so a
        // picture without window records still fills its natural size.
        st_.winOrg = frame.defaultOrigin;
        st_.winExt = frame.defaultExtent;
        if (painter_)
            device_ = QRectF(0, 0, painter_->device()->width(), painter_->device()->height());
    }

    bool play(QString* error);
    QRectF drawn() const { return drawn_; }
    qint64 work() const { return work_; }

private:
    // Stores the reason and returns false, so a handler can fail in one statement. Every false has
    // to travel up to play(), which stops at it and adds the record's number to the reason.
    bool fail(const QString& reason) {
        error_ = reason;
        return false;
    }
    bool broken() { return fail(QStringLiteral("fehlerhaft")); }

    bool spend(qint64 units) {
        // The units are added before the test, so work() reports the amount that broke the limit
        // as well. Reaching the limit exactly is still allowed. Callers charge with a count they
        // already know, such as the elements of a path, and stop when this returns false.
        work_ += units;
        if (work_ > Limits::maxWorkUnits)
            return fail(QStringLiteral("Zeichenaufwand zu groß"));
        return true;
    }

    // Accounts the output pixels a drawing operation touches and, when measuring, grows the bounds.
    bool cover(const QRectF& frameRect) {
        // Measuring takes the whole rectangle: neither the clip nor any device edge plays a part,
        // so the bounds include what a clip would hide.
        if (!painter_) {
            drawn_ = drawn_.isNull() ? frameRect : drawn_.united(frameRect);
            return true;
        }
        const QRectF onDevice = base_.mapRect(frameRect).intersected(device_);
        if (onDevice.isEmpty())
            return true;
        // The area is counted after cutting to the device, so a huge shape that is mostly off the
        // picture costs what can be seen of it. The added 1 makes slivers that round down to zero
        // pixels count too: 0.5 by 0.5 becomes 1, not 0.
        painted_ += qint64(onDevice.width() * onDevice.height()) + 1;
        if (painted_ > Limits::maxPaintedPixels)
            return fail(QStringLiteral("Zeichenaufwand zu groß"));
        return true;
    }

    // The logical-to-frame mapping of the current window.
    double scaleX() const {
        // A window extent of 0 would divide by zero, so the frame's default extent stands in for
        // it. The sign of the extent is kept and mirrors the axis.
        const double ext = st_.winExt.width() != 0 ? st_.winExt.width() : frame_.defaultExtent.width();
        const double sx = frame_.size.width() / ext;
        // The smaller of the two magnitudes is used for both axes, each with its own sign. A frame
        // of 300 by 100 with a window of 100 by 100 gives 3 and 1, so both axes scale by 1.
        // rawScaleY() exists so that scaleX() can look at the other axis without the two calling
        // each other forever.
        if (st_.mapMode == MapMode::Isotropic) // keeps the aspect ratio
            return std::copysign(std::min(std::abs(sx), std::abs(rawScaleY())), sx);
        return sx;
    }
    double rawScaleY() const {
        const double ext = st_.winExt.height() != 0 ? st_.winExt.height() : frame_.defaultExtent.height();
        return frame_.size.height() / ext;
    }
    double scaleY() const {
        const double sy = rawScaleY();
        if (st_.mapMode == MapMode::Isotropic) {
            const double ext = st_.winExt.width() != 0 ? st_.winExt.width() : frame_.defaultExtent.width();
            const double sx = frame_.size.width() / ext;
            return std::copysign(std::min(std::abs(sx), std::abs(sy)), sy);
        }
        return sy;
    }
    static double clampCoord(double v) { return std::clamp(v, -kCoordLimit, kCoordLimit); }
    QPointF map(double x, double y) const {
        // The window origin is taken off before scaling; the viewport origin and the shift apply
        // afterwards, in frame pixels. With origin 100 and scale 0.5, x = 300 becomes (300 - 100)
        // * 0.5 = 100. Clamping the result keeps extreme scales from producing coordinates that
        // the rasteriser cannot hold.
        return {clampCoord((x - st_.winOrg.x()) * scaleX() + st_.viewOrg.x() - frame_.shift.x()),
                clampCoord((y - st_.winOrg.y()) * scaleY() + st_.viewOrg.y() - frame_.shift.y())};
    }
    QRectF mapRect(double l, double t, double r, double b) const {
        // Mirrored axes or swapped corners yield a negative width or height, so the rectangle is
        // normalised here. Code that needs to know the direction, such as the bitmap records, maps
        // the two corners itself instead.
        return QRectF(map(l, t), map(r, b)).normalized();
    }
    QTransform logicalToFrame() const {
        // The same steps as map(), in the same order, as one matrix for whole paths, but without
        // the clamp. A change to one has to be made in the other, or regions and clips would no
        // longer line up with shapes.
        return QTransform::fromTranslate(-st_.winOrg.x(), -st_.winOrg.y()) *
               QTransform::fromScale(scaleX(), scaleY()) *
               QTransform::fromTranslate(st_.viewOrg.x() - frame_.shift.x(),
                                         st_.viewOrg.y() - frame_.shift.y());
    }

    // Object table
    // A new object takes the lowest free slot: a freed one, else the next after the highest.
    bool addObject(Object obj) {
        // Files refer to objects by slot number and rely on the lowest free slot being reused.
        // With slots 0 to 4 in use and 1 and 3 freed, the next object gets 1, the one after it 3,
        // then 5. The set is sorted, so its first entry is the lowest.
        if (!freeSlots_.empty()) {
            objects_[size_t(*freeSlots_.begin())] = std::move(obj);
            freeSlots_.erase(freeSlots_.begin());
            return true;
        }
        // The limit is on slots, not on creations: a file may create and delete objects without
        // end as long as it reuses slots.
        if (int(objects_.size()) >= Limits::maxObjects)
            return fail(QStringLiteral("zu viele Objekte"));
        objects_.push_back(std::move(obj));
        return true;
    }
    void deleteObject(int index) {
        // Deleting an empty slot or one beyond the table does nothing; otherwise the slot could be
        // entered as free twice. The vector is not shortened, because the numbers of the other
        // objects must stay as they are.
        if (index < int(objects_.size()) &&
            !std::holds_alternative<std::monostate>(objects_[size_t(index)])) {
            objects_[size_t(index)] = std::monostate{};
            freeSlots_.insert(index);
        }
    }
    const Object* object(int index) const {
        // For a deleted slot this returns a pointer to an empty variant, not null, so callers must
        // still ask for the type they expect. The pointer leads into the vector and is invalid
        // once addObject() has made it grow.
        if (index < 0 || index >= int(objects_.size()))
            return nullptr;
        return &objects_[size_t(index)];
    }

    // Painter state
    void beginDraw() {
        // Puts the painter into a known state before every drawing, since the previous one may
        // have left another transform, composition mode or opacity. A caller that needs a
        // different mode must set it after this call, or it is overwritten here.
        painter_->setWorldTransform(base_);
        if (clipDirty_) {
            // The clip can only be narrowed with IntersectClip, so to replace it the painter first
            // goes back to the state play() saved and saves it again. That restore also brings
            // back the old transform, which is why the base transform is set a second time before
            // the clip, whose path is in frame pixels.
            painter_->restore();
            painter_->save();
            painter_->setWorldTransform(base_);
            if (st_.clip)
                painter_->setClipPath(*st_.clip, Qt::IntersectClip);
            clipDirty_ = false;
        }
        painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter_->setRenderHint(QPainter::SmoothPixmapTransform, false); // hatches stay sharp
        painter_->setOpacity(1.0);
    }
    // A clip costs by its size: it is mapped or combined once and handed to the painter once.
    bool setClip(std::optional<QPainterPath> clip) {
        // The cost is charged when the clip is set, although the painter receives it at the next
        // drawing. Removing the clip is free. If the budget is spent, the old clip stays, which no
        // longer matters because playback ends.
        if (clip && !spend(qint64(clip->elementCount()) * kClipElementCost + kDrawCost))
            return false;
        st_.clip = std::move(clip);
        clipDirty_ = true;
        return true;
    }
    bool selectClipRegion(const RegionObj& region) {
        if (!spend(region.path.elementCount()))
            return false;
        return setClip(logicalToFrame().map(region.path));
    }

    double penWidth() const {
        // The result is in frame pixels and never below 1, so thin pens stay visible however small
        // the scale is. A width of 20 at scale 0.1 gives 2, a width of 5 gives 0.5 and is raised
        // to 1. Only the horizontal scale is used.
        if (st_.pen.width <= 0)
            return 1.0;
        return std::max(1.0, std::min(kCoordLimit, st_.pen.width * std::abs(scaleX())));
    }
    bool penVisible() const { return st_.pen.style != PenStyle::Null; }
    static bool isDashStyle(PenStyle style) {
        return style == PenStyle::Dash || style == PenStyle::Dot || style == PenStyle::DashDot ||
               style == PenStyle::DashDotDot;
    }

    QPen makePen(const QColor& color, const QPainterPath& path) const {
        if (!penVisible())
            return Qt::NoPen;
        const double w = penWidth();
        QPen pen(color, w);
        switch (st_.pen.cap) {
        case PenEndCap::Square:
            pen.setCapStyle(Qt::SquareCap);
            break;
        case PenEndCap::Flat:
            pen.setCapStyle(Qt::FlatCap);
            break;
        default:
            pen.setCapStyle(Qt::RoundCap);
            break;
        }
        switch (st_.pen.join) {
        case PenJoin::Bevel:
            pen.setJoinStyle(Qt::BevelJoin);
            break;
        case PenJoin::Miter:
            pen.setJoinStyle(Qt::MiterJoin);
            break;
        default:
            pen.setJoinStyle(Qt::RoundJoin);
            break;
        }
        // Dashes only for thin pens, as on Windows; a dash count beyond reason is drawn solid.
        QList<qreal> dashes;
        switch (st_.pen.style) {
        case PenStyle::Dash:
            dashes = {18, 6};
            break;
        case PenStyle::Dot:
            dashes = {3, 3};
            break;
        case PenStyle::DashDot:
            dashes = {9, 6, 3, 6};
            break;
        case PenStyle::DashDotDot:
            dashes = {9, 3, 3, 3, 3, 3};
            break;
        default:
            break;
        }
        if (!dashes.isEmpty() && w <= 1.5) {
            const QRectF b = path.controlPointRect();
            if ((b.width() + b.height()) * 2 < 200000.0) {
                // Qt measures dash lengths in pen widths, while the table above is in frame
                // pixels. At width 1.5 the dash of 18 is handed over as 12 and comes out 18 long
                // again.
                for (qreal& d : dashes)
                    d /= w;
                pen.setDashPattern(dashes);
                // Square or round caps would lengthen each dash by the pen's width and narrow the
                // gaps, so dashed lines get flat ends whatever the pen says.
                pen.setCapStyle(Qt::FlatCap);
            }
        }
        return pen;
    }

    QBrush makeBrush(const BrushObj& b) const {
        switch (b.style) {
        case BrushStyle::Null:
            return Qt::NoBrush;
        case BrushStyle::Hatched: {
            // In opaque mode the gaps of a hatch are painted in the background colour, otherwise
            // they let the picture through. The brush is built anew for each drawing, so it
            // follows the current mode and colour rather than those at its creation.
            const QColor bg = st_.bkMode == BackgroundMode::Opaque ? st_.bkColor : QColor(Qt::transparent);
            return QBrush(hatchImage(b.hatch, b.color, bg));
        }
        case BrushStyle::Pattern:
        case BrushStyle::DibPattern:
        case BrushStyle::DibPatternPt:
            if (!b.pattern.isNull())
                return QBrush(b.pattern);
            return QBrush(b.color);
        default:
            return QBrush(b.color);
        }
    }

    // Applies the binary raster operation: colours that it forces, and composition for the rest.
    // Returns false when nothing is to be drawn.
    bool applyRop2(QColor& penColor, QBrush& brush) {
        // Must run after beginDraw(), which resets the composition mode to plain painting. The
        // checks for NoBrush keep a missing brush missing: forcing a colour on it would fill a
        // shape that should be an outline.
        switch (st_.rop2) {
        case BinaryRasterOp::Nop:
            return false;
        case BinaryRasterOp::Black:
            penColor = Qt::black;
            if (brush.style() != Qt::NoBrush)
                brush = QBrush(Qt::black);
            break;
        case BinaryRasterOp::White:
            penColor = Qt::white;
            if (brush.style() != Qt::NoBrush)
                brush = QBrush(Qt::white);
            break;
        case BinaryRasterOp::Not:
            penColor = Qt::white;
            if (brush.style() != Qt::NoBrush)
                brush = QBrush(Qt::white);
            // Difference with white yields 255 minus the destination, channel by channel, which is
            // the inversion wanted: 200 becomes 55, and a second pass brings 200 back.
            painter_->setCompositionMode(QPainter::CompositionMode_Difference);
            break;
        case BinaryRasterOp::XorPen:
            // Difference stands in for a bitwise XOR. The two agree where either side is black or
            // white, the usual case: black leaves the destination, white inverts it, and equal
            // colours give black. Other colours can differ from a true XOR.
            painter_->setCompositionMode(QPainter::CompositionMode_Difference);
            break;
        case BinaryRasterOp::NotCopyPen:
            penColor = QColor(255 - penColor.red(), 255 - penColor.green(), 255 - penColor.blue());
            break;
        case BinaryRasterOp::MaskPen:
            // Multiply agrees with a bitwise AND for channels of 0 and 255: black stays black and
            // white keeps the destination. Lighten, used below for the OR case, agrees in the same
            // way with black and white exchanged.
            painter_->setCompositionMode(QPainter::CompositionMode_Multiply);
            break;
        case BinaryRasterOp::MergePen:
            painter_->setCompositionMode(QPainter::CompositionMode_Lighten);
            break;
        default:
            break;
        }
        return true;
    }

    // Dashes only for thin pens, as on Windows; a dash count beyond reason is drawn solid.
    bool dashed(const QPainterPath& path) const {
        if (!isDashStyle(st_.pen.style) || penWidth() > 1.5)
            return false;
        const QRectF b = path.controlPointRect();
        return (b.width() + b.height()) * 2 < 200000.0;
    }

    // How many device pixels one frame unit is at most.
    double deviceScale() const {
        // Each term bounds how far a unit step can reach along one device axis. A plain scale of 2
        // gives 2; a rotation by 45 degrees gives about 1.41, which is more than the true length.
        // Erring high is right here, since the value sizes the margin around the device and the
        // cost of a pen.
        return std::max(std::abs(base_.m11()) + std::abs(base_.m21()),
                        std::abs(base_.m12()) + std::abs(base_.m22()));
    }

    // Charges what the scan converter will do with `geometry` and says whether it may smooth the edges.
    // Smoothing costs far more than the cells for paths whose long slanted edges share rows with many
    // others (a 65-point star 4000 px high took 20 s), little for clip-art (see rasterCost). A path whose
    // smoothing would not fit in what is left of the budget is drawn unsmoothed, at the cost of its cells
    // alone; so a file that can be drawn smoothed within the budget always is.
    bool chargeRaster(const QPainterPath& geometry, double penOnDevice, bool* smooth) {
        // A pen width of 0 means that the path is filled rather than stroked. The cost must be
        // known before painting, because a single call to the painter cannot be interrupted.
        const bool outline = penOnDevice > 0;
        const RasterCost rc =
            rasterCost(geometry, base_, int(device_.height()), penOnDevice / 2, kSmoothBandCells);
        // A stroke is filled as its outline: two edges for every segment, and caps or joins at its points.
        const double sides = outline ? 2 : 1;
        // For a pen 4 pixels wide, 1000 crossings, a length of 3000 and 10 segments this gives
        // 2000 + 6000 + 80 = 8080 cells. At 3 cells a unit that is about 2693 units; 800 rows add
        // 50 and the pixels of the pen 3000 * 4 / 16 = 750.
        const double cells = double(rc.crossings) * sides + sides * rc.length +
                             (outline ? double(rc.segments) * 2 * penOnDevice : 0);
        double units = cells / kCellsPerUnit + rc.rows / 16.0;
        if (outline) // the pixels a wide pen lays down
            units += rc.length * penOnDevice / 16;
        const double smoothUnits =
            sides * (rc.walked / kWalkedCellsPerUnit + double(rc.segments * rc.bands) / kCellsPerUnit);
        *smooth = smoothingForced() || units + smoothUnits <= double(Limits::maxWorkUnits - work_);
        if (*smooth)
            units += smoothUnits;
        // Converting a double beyond the range of qint64 is undefined, so the units are capped
        // first. The cap is far above the budget, so such a path still fails, and adding it to the
        // work done cannot overflow.
        return spend(qint64(std::min(units, 1e15)));
    }

    // The shared way for lines, polygons, ellipses and arcs: charge the points, grow or charge the
    // bounds, cut away what is far outside, charge the rasteriser, then paint. `path` is in frame
    // pixels with its fill rule set. Measuring leaves after the bounds, so the later steps may
    // rely on a painter.
    bool drawPath(const QPainterPath& path, bool fill, bool stroke) {
        if (!spend(path.elementCount() + kDrawCost))
            return false;
        const bool pen = stroke && penVisible();
        const bool brush = fill && st_.brush.style != BrushStyle::Null;
        if (!pen && !brush)
            return true;
        QRectF bounds = path.controlPointRect();
        if (pen) {
            const double w = penWidth() / 2 + 1;
            bounds.adjust(-w, -w, w, w);
            // Every dash is a little path of its own; four dashes cost a point.
            if (isDashStyle(st_.pen.style) && !spend(qint64((bounds.width() + bounds.height()) * 2 / 24)))
                return false;
        }
        if (!cover(bounds))
            return false;
        if (!painter_)
            return true;

        // What lies far outside the device is cut away first: a point near the coordinate clamp made a wide
        // pen stroke millions of pixels that nobody sees. The cut edges lie beyond the pen's reach (miter
        // joins included), so nothing visible changes.
        const double penOnDevice = pen ? std::max(1.0, penWidth() * deviceScale()) : 0.0;
        // A pen of 10 device pixels gives a margin of 24. The 4 extra pixels keep the cut out of
        // sight for fills as well, where the pen's part is 0.
        const double margin = 2 * penOnDevice + 4;
        bool invertible = false;
        const QTransform toFrame = base_.inverted(&invertible);
        const QRectF keep = toFrame.mapRect(device_.adjusted(-margin, -margin, margin, margin));
        // Without an inverse the device cannot be expressed in frame pixels and `keep` means
        // nothing, so the path is then left whole. A path that fits inside is not copied piece by
        // piece either.
        const bool cut = invertible && !keep.contains(path.controlPointRect());
        const QPainterPath area = brush ? (cut ? clipForFill(path, keep) : path) : QPainterPath();
        // A dashed line is not cut: the pattern starts anew with every subpath, so cutting would
        // move the dashes inside the picture. Fill and stroke need separate cuts, because a cut
        // area is closed along the edge while a cut outline must stay open there.
        const QPainterPath line =
            pen ? (cut && !dashed(path) ? clipForStroke(path, keep) : path) : QPainterPath();
        bool smoothArea = true, smoothLine = true;
        if ((brush && !chargeRaster(area, 0, &smoothArea)) ||
            (pen && !chargeRaster(line, penOnDevice, &smoothLine)))
            return false;

        // By now everything is paid for, so nothing below can fail. The raster operation follows
        // beginDraw() because it may change the composition mode.
        beginDraw();
        QColor penColor = st_.pen.color;
        QBrush qbrush = brush ? makeBrush(st_.brush) : QBrush(Qt::NoBrush);
        if (!applyRop2(penColor, qbrush))
            return true;
        // Filled, then stroked, as one drawPath would.
        if (brush) {
            painter_->setRenderHint(QPainter::Antialiasing, smoothArea);
            painter_->fillPath(area, qbrush);
        }
        if (pen) {
            painter_->setRenderHint(QPainter::Antialiasing, smoothLine);
            // makePen() gets the original path, not the cut one, so that it comes to the same
            // answer about dashes as dashed() did above.
            painter_->strokePath(line, makePen(penColor, path));
        }
        // Antialiasing is switched back on for the drawings that do not choose it themselves, such
        // as regions and single pixels.
        painter_->setRenderHint(QPainter::Antialiasing, true);
        return true;
    }

    Qt::FillRule fillRule() const {
        return st_.polyFillMode == PolyFillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill;
    }

    // A rectangle for a shape; an inside-frame pen keeps its whole width within it.
    QRectF shapeRect(double l, double t, double r, double b) const {
        QRectF rect = mapRect(l, t, r, b);
        if (st_.pen.style == PenStyle::InsideFrame && penWidth() > 1) {
            // The inset is half the pen, but at most half of either side, or the rectangle would
            // turn inside out. With a pen of 10 in a rectangle of 40 by 6 it is 3, leaving 34 by
            // 0, which the pen then covers.
            const double h = std::min({penWidth() / 2, rect.width() / 2, rect.height() / 2});
            rect.adjust(h, h, -h, -h);
        }
        return rect;
    }

    bool readPoints(ByteReader& r, int count, QPolygonF& out) {
        // The room for all points, 4 bytes each, is checked before anything is reserved, so a
        // false count cannot make the program allocate memory for points that are not there. On
        // failure `out` is untouched. Points are stored x first, unlike most record fields, which
        // have y first.
        if (count < 0 || !r.has(qsizetype(count) * 4))
            return false;
        out.reserve(count);
        for (int i = 0; i < count; ++i) {
            const qint16 x = r.s16();
            const qint16 y = r.s16();
            out.append(map(x, y));
        }
        return true;
    }

    bool arcRecord(RecordType function, ByteReader& r);
    bool textRecord(QPointF logical, QByteArrayView bytes, const std::vector<double>& dx, quint16 options,
                    std::optional<QRectF> box);
    struct TextFont {
        QFont font;
        QFontMetricsF fm;
        SymbolGlyphs glyphs;
        double em;   // frame pixels
        double unit; // frame pixels per design pixel
    };
    TextFont textFont(double sx, double sy) const;
    struct TextAdvances {
        std::vector<double> advances;
        double total;
        bool perGlyph;
    };
    TextAdvances textAdvances(const std::vector<TextUnit>& units, const std::vector<double>& dx,
                              const QFontMetricsF& fm, double unit, double sx) const;
    bool blit(QRectF dest, std::optional<QImage> image, QRect src, RasterOp rop, bool bottomUpSource);
    bool patternBlit(QRectF dest, RasterOp rop);
    bool regionRecord(ByteReader& r);
    bool fillRegion(const QPainterPath& logicalPath, const QBrush& brush, QPainter::CompositionMode mode);
    bool record(const Record& rec);
    // One family of records each: the result, or nothing when the record is not of the family.
    std::optional<bool> stateRecord(RecordType fn, ByteReader& r);
    std::optional<bool> objectRecord(RecordType fn, ByteReader& r);
    std::optional<bool> shapeRecord(RecordType fn, ByteReader& r);
    std::optional<bool> textOutRecord(RecordType fn, ByteReader& r);
    std::optional<bool> bitmapRecord(const Record& rec, RecordType fn, ByteReader& r);
    std::optional<bool> regionDrawRecord(RecordType fn, ByteReader& r);
    // The end of a record that was read whole: fine unless its fields ran past its end.
    bool finished(const ByteReader& r) { return r.ok() || broken(); }

    // A reference, used on every record; the parameters read from it are views into the metafile's
    // bytes.
    const Metafile& file_;
    Frame frame_;
    QPainter* painter_;
    QTransform base_;
    const std::atomic<bool>* cancel_;
    QRectF device_;
    DcState st_;
    std::vector<DcState> saved_;
    std::vector<Object> objects_;
    std::set<int> freeSlots_;
    // Set when st_.clip changed but the painter has not been told. Any code that replaces the
    // clip, directly or by restoring a state, must set it, or drawing goes on with the old one.
    bool clipDirty_ = false;
    // Work and painted pixels are separate budgets: many tiny objects use up the first, a few
    // large ones the second. Neither is ever lowered, not even by restoring a state.
    qint64 work_ = 0;
    qint64 painted_ = 0;
    QRectF drawn_;
    QString error_;
};

bool Player::play(QString* error) {
    if (painter_) {
        // Saved twice: the outer state is the caller's and comes back at the end, the inner one is
        // what beginDraw() returns to whenever the clip changes. Both are restored after the loop
        // on success and failure alike, so a handler must leave the save depth as it found it.
        painter_->save();
        painter_->setRenderHint(QPainter::Antialiasing, true);
        painter_->setRenderHint(QPainter::TextAntialiasing, true);
        painter_->save();
    }
    bool ok = true;
    int index = 0;
    for (const Record& rec : file_.records()) {
        // The flag is looked at between records, so one that is already being drawn runs to its
        // end. What was painted before that stays on the painter.
        if (cancel_ && cancel_->load(std::memory_order_relaxed)) {
            ok = false;
            error_ = QStringLiteral("abgebrochen");
            break;
        }
        if (!spend(1) || !record(rec)) {
            ok = false;
            // The position in the list and the function number as four hex digits are put before
            // the reason, so that a damaged file can be examined at the right spot. A handler that
            // failed without a reason is reported in general terms.
            error_ = QStringLiteral("Datensatz %1 (0x%2): %3")
                         .arg(index)
                         .arg(rec.function, 4, 16, QLatin1Char('0'))
                         .arg(error_.isEmpty() ? QStringLiteral("fehlerhaft") : error_);
            break;
        }
        ++index;
    }
    if (painter_) {
        painter_->restore();
        painter_->restore();
    }
    if (!ok && error)
        *error = error_;
    return ok;
}

bool Player::record(const Record& rec) {
    // All families are offered the same reader. A family that does not know the record must return
    // nothing before it has read from it, or the next one would start in the middle of the fields.
    ByteReader r(file_.params(rec));
    const RecordType fn = rec.type();
    std::optional<bool> played = stateRecord(fn, r);
    if (!played)
        played = objectRecord(fn, r);
    if (!played)
        played = shapeRecord(fn, r);
    if (!played)
        played = textOutRecord(fn, r);
    if (!played)
        played = bitmapRecord(rec, fn, r);
    if (!played)
        played = regionDrawRecord(fn, r);
    // Unknown records are skipped by their size.
    return played ? *played : finished(r);
}

// The device context's values, the mapping, saving and restoring; records without effect here.
std::optional<bool> Player::stateRecord(RecordType fn, ByteReader& r) {
    switch (fn) {
    case RecordType::SetBkMode:
        // Values are stored as read, even if they name no known mode; the code that uses them
        // treats such values as its default case. A record too short for its field is noticed by
        // finished() at the end, which stops playback.
        st_.bkMode = BackgroundMode(r.u16());
        break;
    case RecordType::SetMapMode:
        st_.mapMode = MapMode(r.u16());
        break;
    case RecordType::SetRop2:
        st_.rop2 = BinaryRasterOp(r.u16());
        break;
    case RecordType::SetPolyFillMode:
        st_.polyFillMode = PolyFillMode(r.u16());
        break;
    case RecordType::SetStretchBltMode:
        st_.stretchMode = r.u16();
        break;
    case RecordType::SetTextCharExtra:
        st_.charExtra = r.s16();
        break;
    case RecordType::SetTextAlign:
        st_.textAlign = r.u16();
        break;
    case RecordType::SetBkColor:
        st_.bkColor = readColor(r);
        break;
    case RecordType::SetTextColor:
        st_.textColor = readColor(r);
        break;
    case RecordType::SetMapperFlags:
        r.u32();
        break;
    case RecordType::SetWindowOrg: {
        // Metafile records store parameters in reverse order, so y comes before x here and in most
        // records below. Reading both in one declaration is safe in order, since its parts are
        // evaluated from left to right.
        const qint16 y = r.s16(), x = r.s16();
        st_.winOrg = QPointF(x, y);
        break;
    }
    case RecordType::SetWindowExt: {
        const qint16 y = r.s16(), x = r.s16();
        st_.winExt = QSizeF(x, y);
        break;
    }
    case RecordType::OffsetWindowOrg: {
        const qint16 y = r.s16(), x = r.s16();
        st_.winOrg += QPointF(x, y);
        break;
    }
    case RecordType::ScaleWindowExt: {
        const qint16 yDenom = r.s16(), yNum = r.s16(), xDenom = r.s16(), xNum = r.s16();
        // Either denominator being 0 leaves both extents as they were. Otherwise the extent is
        // kept as a fraction, so repeated scaling does not lose precision: 1001 by 1/2 gives
        // 500.5.
        if (r.ok() && xDenom != 0 && yDenom != 0) {
            const double w = st_.winExt.width() * xNum / xDenom;
            const double h = st_.winExt.height() * yNum / yDenom;
            st_.winExt = QSizeF(w, h);
        }
        break;
    }
    // The player owns the viewport extent: it is the natural frame. The viewport origin is in device
    // pixels, which are frame pixels here.
    case RecordType::SetViewportOrg:
    case RecordType::OffsetViewportOrg: {
        const qint16 y = r.s16(), x = r.s16();
        if (fn == RecordType::SetViewportOrg)
            st_.viewOrg = QPointF(x, y);
        else
            st_.viewOrg += QPointF(x, y);
        break;
    }
    case RecordType::SetViewportExt:
    case RecordType::ScaleViewportExt:
        break;
    case RecordType::SaveDc:
        // A saved state holds a whole clip path, so the depth is limited to keep a file full of
        // save records from filling memory.
        if (int(saved_.size()) >= Limits::maxSavedStates)
            return fail(QStringLiteral("zu viele gesicherte Zustände"));
        saved_.push_back(st_);
        break;
    case RecordType::RestoreDc: {
        const int n = r.s16();
        if (!r.ok())
            return broken();
        const int depth = int(saved_.size());
        // A negative number counts back from the newest state, a positive one names a depth from
        // the bottom. With three states saved, -1 picks index 2 and 1 picks index 0. The chosen
        // state and all newer ones are dropped afterwards.
        const int target = n < 0 ? depth + n : n - 1;
        if (n == 0 || target < 0 || target >= depth)
            break; // Windows refuses such a restore and carries on
        st_ = saved_[size_t(target)];
        saved_.resize(size_t(target));
        clipDirty_ = true; // handed to the painter again, so it costs again
        if (st_.clip && !spend(qint64(st_.clip->elementCount()) * kClipElementCost + kDrawCost))
            return false;
        break;
    }
    case RecordType::SelectPalette:
    case RecordType::RealizePalette:
    case RecordType::SetPalEntries:
    case RecordType::ResizePalette:
    case RecordType::AnimatePalette:
    case RecordType::SetRelAbs:
    case RecordType::SetLayout:
        break;
    case RecordType::SetTextJustification:
        st_.breakCount = r.u16();
        st_.breakExtra = r.s16();
        break;
    case RecordType::Escape:
        break;
    default:
        return std::nullopt;
    }
    return finished(r);
}

// The object table: creating, selecting and deleting pens, brushes, fonts, palettes and regions.
std::optional<bool> Player::objectRecord(RecordType fn, ByteReader& r) {
    switch (fn) {
    case RecordType::CreatePenIndirect: {
        // Each creating record checks that its fields were complete before it adds the object, so
        // a torn record leaves no half-filled entry in the table.
        PenObj pen;
        const quint16 style = r.u16();
        pen.style = penStyleOf(style);
        pen.cap = penEndCapOf(style);
        pen.join = penJoinOf(style);
        pen.width = r.s16();
        r.s16();
        pen.color = readColor(r);
        if (!r.ok())
            return broken();
        return addObject(pen);
    }
    case RecordType::CreateBrushIndirect: {
        BrushObj brush;
        brush.style = BrushStyle(r.u16());
        brush.color = readColor(r);
        brush.hatch = HatchStyle(r.u16());
        if (!r.ok())
            return broken();
        return addObject(brush);
    }
    case RecordType::CreateFontIndirect: {
        FontObj font;
        font.height = r.s16();
        font.width = r.s16();
        font.escapement = r.s16();
        r.s16(); // orientation: follows the escapement on the devices we stand in for
        font.weight = r.s16();
        font.italic = r.u8() != 0;
        font.underline = r.u8() != 0;
        font.strikeOut = r.u8() != 0;
        font.charset = r.u8();
        r.skip(4);
        if (!r.ok())
            return broken();
        // Short face names occur; whatever is there up to the NUL is the name.
        QByteArrayView face = r.bytes(std::min<qsizetype>(32, r.remaining()));
        const qsizetype nul = face.indexOf('\0');
        if (nul >= 0)
            face = face.first(nul);
        font.face = fromCp1252(face).trimmed();
        return addObject(font);
    }
    case RecordType::DibCreatePatternBrush: {
        BrushObj brush;
        const auto style = BrushStyle(r.u16());
        const quint16 usage = r.u16();
        if (!r.ok())
            return broken();
        QString why;
        // BS_PATTERN is documented to carry a DIB, but some writers put a device-dependent bitmap there;
        // a DIB starts with its header size.
        const QByteArrayView target = r.rest();
        ByteReader peek(target);
        const quint32 head = peek.u32();
        // 12 is the size of the old core header, 40 to 124 covers the info headers. Anything else,
        // in a brush that claims the plain pattern style, is read as a device-dependent bitmap.
        const bool dib = head == 12 || (head >= 40 && head <= 124);
        auto img = (style == BrushStyle::Pattern && !dib)
                       ? decodeBitmap16(target, 10, Qt::black, Qt::white, &why)
                       : decodeDib(target, usage, &why);
        if (!img)
            return fail(why);
        // Decoding is charged with one unit for 16 pixels: a pattern of 64 by 64 costs 256.
        if (!spend(qint64(img->width()) * img->height() / 16))
            return false;
        brush.style = BrushStyle::Pattern;
        brush.pattern = *img;
        return addObject(brush);
    }
    case RecordType::CreatePatternBrush: {
        BrushObj brush;
        brush.style = BrushStyle::Pattern;
        // A Bitmap16 header with its unused bits pointer, 18 reserved bytes, then the bits.
        QString why;
        auto img = decodeBitmap16(r.rest(), 32, Qt::black, Qt::white, &why);
        if (img) {
            if (!spend(qint64(img->width()) * img->height() / 16))
                return false;
            brush.pattern = *img;
        } else {
            // An unreadable pattern becomes solid gray instead of an error. The object must exist
            // in any case, since later records count on its slot being taken.
            brush.color = Qt::gray;
            brush.style = BrushStyle::Solid;
        }
        return addObject(brush);
    }
    case RecordType::CreatePalette:
        return addObject(OtherObj{});
    case RecordType::CreateRegion:
        return regionRecord(r);
    case RecordType::SelectObject: {
        const Object* obj = object(r.u16());
        if (!r.ok())
            return broken();
        if (!obj)
            break; // Windows ignores a handle it does not know
        // Selecting copies the object into the state. A region takes the other route and becomes
        // the clip at once, mapped with the window as it is now. Empty slots and palettes match
        // none of these types and change nothing.
        if (const auto* pen = std::get_if<PenObj>(obj))
            st_.pen = *pen;
        else if (const auto* brush = std::get_if<BrushObj>(obj))
            st_.brush = *brush;
        else if (const auto* font = std::get_if<FontObj>(obj))
            st_.font = *font;
        else if (const auto* region = std::get_if<RegionObj>(obj))
            return selectClipRegion(*region);
        break;
    }
    case RecordType::DeleteObject: {
        const int index = r.u16();
        if (!r.ok())
            return broken();
        deleteObject(index);
        break;
    }
    default:
        return std::nullopt;
    }
    return finished(r);
}

// Lines, polygons, rectangles, ellipses, arcs and pixels.
std::optional<bool> Player::shapeRecord(RecordType fn, ByteReader& r) {
    switch (fn) {
    case RecordType::MoveTo: {
        const qint16 y = r.s16(), x = r.s16();
        st_.cp = QPointF(x, y);
        break;
    }
    case RecordType::LineTo: {
        const qint16 y = r.s16(), x = r.s16();
        if (!r.ok())
            return broken();
        QPainterPath path(map(st_.cp.x(), st_.cp.y()));
        path.lineTo(map(x, y));
        // The position moves before the line is drawn and without regard to whether it can be
        // seen, so the next line starts at the right point even with a null pen.
        st_.cp = QPointF(x, y);
        return drawPath(path, false, true);
    }
    case RecordType::Polygon:
    case RecordType::Polyline: {
        const int count = r.s16();
        QPolygonF pts;
        if (!r.ok() || !readPoints(r, count, pts))
            return broken();
        if (pts.isEmpty())
            break;
        QPainterPath path;
        path.setFillRule(fillRule());
        path.addPolygon(pts);
        // Closing matters for the outline: it adds the last side and a proper join at the first
        // point. A polyline stays open and is not filled.
        if (fn == RecordType::Polygon)
            path.closeSubpath();
        return drawPath(path, fn == RecordType::Polygon, true);
    }
    case RecordType::PolyPolygon: {
        const int polygons = r.u16();
        if (!r.ok() || !r.has(qsizetype(polygons) * 2))
            return broken();
        // Counts come first, then the points of all polygons in one run. The sum is checked
        // against the bytes that are left, so the later calls of readPoints() cannot fail, and its
        // result need not be looked at. The sum is 64 bits wide, since 65535 counts of 65535 do
        // not fit in 32.
        std::vector<int> counts(static_cast<size_t>(polygons));
        qint64 total = 0;
        for (int& c : counts) {
            c = r.u16();
            total += c;
        }
        if (!r.has(total * 4))
            return broken();
        QPainterPath path;
        path.setFillRule(fillRule());
        for (int c : counts) {
            QPolygonF pts;
            readPoints(r, c, pts);
            if (pts.isEmpty())
                continue;
            // All polygons go into one path, so the fill rule works across them: with the
            // alternate rule, a polygon inside another one cuts a hole.
            path.addPolygon(pts);
            path.closeSubpath();
        }
        return drawPath(path, true, true);
    }
    case RecordType::Rectangle:
    case RecordType::Ellipse: {
        const qint16 b = r.s16(), rt = r.s16(), t = r.s16(), l = r.s16();
        if (!r.ok())
            return broken();
        QPainterPath path;
        if (fn == RecordType::Rectangle)
            path.addRect(shapeRect(l, t, rt, b));
        else
            path.addEllipse(shapeRect(l, t, rt, b));
        return drawPath(path, true, true);
    }
    case RecordType::RoundRect: {
        const qint16 h = r.s16(), w = r.s16(), b = r.s16(), rt = r.s16(), t = r.s16(), l = r.s16();
        if (!r.ok())
            return broken();
        QPainterPath path;
        const QRectF rect = shapeRect(l, t, rt, b);
        // The record gives the full width and height of the corner ellipse, hence the halves. w =
        // 20 at scale 0.5 is a radius of 5. More than half the rectangle's side would make the
        // corners overlap, so that is the limit.
        const double rx = std::min(rect.width() / 2, std::abs(w * scaleX()) / 2);
        const double ry = std::min(rect.height() / 2, std::abs(h * scaleY()) / 2);
        path.addRoundedRect(rect, rx, ry);
        return drawPath(path, true, true);
    }
    case RecordType::Arc:
    case RecordType::Pie:
    case RecordType::Chord:
        return arcRecord(fn, r);
    case RecordType::SetPixel: {
        const QColor c = readColor(r);
        const qint16 y = r.s16(), x = r.s16();
        if (!r.ok())
            return broken();
        // A pixel is one frame pixel in size whatever the window's scale is; only its position is
        // mapped.
        const QRectF px(map(x, y), QSizeF(1, 1));
        if (!spend(kDrawCost) || !cover(px))
            return false;
        if (painter_) {
            beginDraw();
            painter_->fillRect(px, c);
        }
        break;
    }
    case RecordType::FloodFill:
    case RecordType::ExtFloodFill:
        break; // needs the device's pixels; the vector pictures we meet do not rely on it
    default:
        return std::nullopt;
    }
    return finished(r);
}

// TEXTOUT and EXTTEXTOUT: their fields, then textRecord() draws.
std::optional<bool> Player::textOutRecord(RecordType fn, ByteReader& r) {
    switch (fn) {
    case RecordType::TextOut: {
        const int len = r.s16();
        // Strings are padded to an even length and followed by 4 bytes of position. For 5
        // characters, 5 + 1 + 4 = 10 bytes must be there. The position lies behind the text, so
        // the length has to be right before it can be found.
        if (!r.ok() || len < 0 || !r.has(len + (len & 1) + 4))
            return broken();
        const QByteArrayView text = r.bytes(len);
        r.skip(len & 1);
        const qint16 y = r.s16(), x = r.s16();
        return textRecord(QPointF(x, y), text, {}, 0, std::nullopt);
    }
    case RecordType::ExtTextOut: {
        const qint16 y = r.s16(), x = r.s16();
        const int len = r.s16();
        const quint16 options = r.u16();
        if (!r.ok() || len < 0)
            return broken();
        std::optional<QRectF> box;
        if (hasFlag(options, ExtTextOutOption::Opaque) || hasFlag(options, ExtTextOutOption::Clipped)) {
            const qint16 l = r.s16(), t = r.s16(), rt = r.s16(), b = r.s16();
            box = QRectF(QPointF(l, t), QPointF(rt, b));
        }
        if (!r.ok() || !r.has(len))
            return broken();
        const QByteArrayView text = r.bytes(len);
        // The spacing array follows the padded string; a few writers leave out the padding.
        const int perChar = hasFlag(options, ExtTextOutOption::Pdy) ? 2 : 1;
        const qsizetype need = qsizetype(len) * 2 * perChar;
        // The padding byte is skipped only if the spacing array still fits behind it. For 3
        // characters the array takes 6 bytes: with 7 left the first is padding, with 6 the array
        // starts at once.
        if ((len & 1) && r.remaining() >= need + 1)
            r.skip(1);
        std::vector<double> dx;
        // A spacing array that is missing or too short is ignored as a whole, and the font's own
        // widths are used. With the Pdy option there are two values for a character; the vertical
        // one is read past.
        if (len > 0 && r.remaining() >= need) {
            dx.reserve(size_t(len));
            for (int i = 0; i < len; ++i) {
                dx.push_back(r.s16());
                if (perChar == 2)
                    r.s16();
            }
        }
        return textRecord(QPointF(x, y), text, dx, options, box);
    }
    default:
        return std::nullopt;
    }
    return finished(r);
}

// The blits: pattern, device-dependent and device-independent bitmaps.
std::optional<bool> Player::bitmapRecord(const Record& rec, RecordType fn, ByteReader& r) {
    // The blit records without a bitmap are exactly as long as their parameter count says.
    const bool noBitmap = rec.length == qsizetype(rec.function >> 8) * 2;
    switch (fn) {
    case RecordType::PatBlt: {
        // The size and position are mapped as two corners without normalising, so a negative width
        // or a mirrored axis stays visible as a negative size of the destination. blit() turns
        // that into a mirrored image, patternBlit() just normalises it.
        const auto rop = RasterOp(r.u32());
        const qint16 h = r.s16(), w = r.s16(), y = r.s16(), x = r.s16();
        if (!r.ok())
            return broken();
        return patternBlit(QRectF(map(x, y), map(x + w, y + h)), rop);
    }
    case RecordType::DibBitBlt:
    case RecordType::BitBlt: {
        const auto rop = RasterOp(r.u32());
        const qint16 ySrc = r.s16(), xSrc = r.s16();
        // The short form has an unused word where the bitmap would be announced. It must be passed
        // over, or height, width and position would each be read from the wrong field. With it,
        // the fields take 4 + 4 + 2 + 8 = 18 bytes, a parameter count of 9.
        if (noBitmap)
            r.s16();
        const qint16 h = r.s16(), w = r.s16(), y = r.s16(), x = r.s16();
        if (!r.ok())
            return broken();
        const QRectF dest(map(x, y), map(x + w, y + h));
        // An operation that ignores its source needs no bitmap, so the bitmap is not decoded, and
        // a damaged one does no harm here.
        if (noBitmap || !ropUsesSource(rop))
            return patternBlit(dest, rop);
        QString why;
        auto img = fn == RecordType::DibBitBlt
                       ? decodeDib(r.rest(), code(ColorUsage::RgbColors), &why)
                       : decodeBitmap16(r.rest(), 10, st_.textColor, st_.bkColor, &why);
        if (!img)
            return fail(why);
        return blit(dest, std::move(img), QRect(xSrc, ySrc, w, h), rop, false);
    }
    case RecordType::DibStretchBlt:
    case RecordType::StretchBlt: {
        const auto rop = RasterOp(r.u32());
        const qint16 srcH = r.s16(), srcW = r.s16(), ySrc = r.s16(), xSrc = r.s16();
        if (noBitmap)
            r.s16();
        const qint16 h = r.s16(), w = r.s16(), y = r.s16(), x = r.s16();
        if (!r.ok())
            return broken();
        const QRectF dest(map(x, y), map(x + w, y + h));
        if (noBitmap || !ropUsesSource(rop))
            return patternBlit(dest, rop);
        QString why;
        auto img = fn == RecordType::DibStretchBlt
                       ? decodeDib(r.rest(), code(ColorUsage::RgbColors), &why)
                       : decodeBitmap16(r.rest(), 10, st_.textColor, st_.bkColor, &why);
        if (!img)
            return fail(why);
        return blit(dest, std::move(img), QRect(xSrc, ySrc, srcW, srcH), rop, false);
    }
    case RecordType::StretchDib: {
        const auto rop = RasterOp(r.u32());
        const quint16 usage = r.u16();
        const qint16 srcH = r.s16(), srcW = r.s16(), ySrc = r.s16(), xSrc = r.s16();
        const qint16 h = r.s16(), w = r.s16(), y = r.s16(), x = r.s16();
        if (!r.ok())
            return broken();
        const QRectF dest(map(x, y), map(x + w, y + h));
        if (!ropUsesSource(rop))
            return patternBlit(dest, rop);
        QString why;
        auto img = decodeDib(r.rest(), usage, &why);
        if (!img)
            return fail(why);
        return blit(dest, std::move(img), QRect(xSrc, ySrc, srcW, srcH), rop, true);
    }
    case RecordType::SetDibToDev: {
        const quint16 usage = r.u16();
        r.u16(); // scan count
        r.u16(); // start scan
        const qint16 yDib = r.s16(), xDib = r.s16(), h = r.s16(), w = r.s16(), y = r.s16(), x = r.s16();
        if (!r.ok())
            return broken();
        QString why;
        auto img = decodeDib(r.rest(), usage, &why);
        if (!img)
            return fail(why);
        return blit(QRectF(map(x, y), map(x + w, y + h)), std::move(img), QRect(xDib, yDib, w, h),
                    RasterOp::SrcCopy, true);
    }
    default:
        return std::nullopt;
    }
    return finished(r);
}

// Clipping and the drawn regions.
std::optional<bool> Player::regionDrawRecord(RecordType fn, ByteReader& r) {
    switch (fn) {
    case RecordType::SelectClipRegion: {
        const Object* obj = object(r.u16());
        if (!r.ok())
            return broken();
        // A handle that names no region, whether free, unknown or of another kind, removes the
        // clip altogether instead of being an error.
        const auto* region = obj ? std::get_if<RegionObj>(obj) : nullptr;
        return region ? selectClipRegion(*region) : setClip(std::nullopt);
    }
    case RecordType::IntersectClipRect:
    case RecordType::ExcludeClipRect: {
        const qint16 b = r.s16(), rt = r.s16(), t = r.s16(), l = r.s16();
        if (!r.ok())
            return broken();
        QPainterPath rect;
        rect.addRect(mapRect(l, t, rt, b));
        QPainterPath current;
        if (st_.clip) {
            current = *st_.clip;
        } else {
            // With no clip set, the whole coordinate range stands for it, so that excluding a
            // rectangle has something to take it from.
            current.addRect(QRectF(-kCoordLimit, -kCoordLimit, 2 * kCoordLimit, 2 * kCoordLimit));
        }
        // Combining two paths compares their elements, so the current clip is charged before it is
        // done; setClip() then charges the result. A clip that grows with every excluded rectangle
        // thus costs more each time.
        if (!spend(current.elementCount() * 4))
            return false;
        return setClip(fn == RecordType::IntersectClipRect ? current.intersected(rect)
                                                           : current.subtracted(rect));
    }
    case RecordType::OffsetClipRgn: {
        const qint16 y = r.s16(), x = r.s16();
        if (!r.ok())
            return broken();
        if (st_.clip) {
            QPainterPath moved = *st_.clip;
            // An offset is a distance, not a position, so it is scaled but neither origin nor
            // shift is added. The sign of the scale is kept, which moves the clip the right way on
            // a mirrored axis.
            moved.translate(x * scaleX(), y * scaleY());
            return setClip(moved);
        }
        break;
    }
    case RecordType::FillRegion:
    case RecordType::FrameRegion:
    case RecordType::PaintRegion:
    case RecordType::InvertRegion: {
        const Object* regionObj = object(r.u16());
        // Two of the four records carry a brush handle after the region. The others must not read
        // it: a paint or invert record would otherwise run past its end and count as broken.
        const Object* brushObj =
            (fn == RecordType::FillRegion || fn == RecordType::FrameRegion) ? object(r.u16()) : nullptr;
        if (!r.ok())
            return broken();
        const auto* region = regionObj ? std::get_if<RegionObj>(regionObj) : nullptr;
        if (!region)
            break;
        const auto* brush = brushObj ? std::get_if<BrushObj>(brushObj) : nullptr;
        if (fn == RecordType::InvertRegion)
            return fillRegion(region->path, QBrush(Qt::white), QPainter::CompositionMode_Difference);
        if (fn == RecordType::PaintRegion)
            return fillRegion(region->path, makeBrush(st_.brush), QPainter::CompositionMode_SourceOver);
        if (!brush)
            break;
        if (fn == RecordType::FillRegion)
            return fillRegion(region->path, makeBrush(*brush), QPainter::CompositionMode_SourceOver);
        {
            const qint16 h = r.s16(), w = r.s16();
            if (!r.ok())
                return broken();
            const QPainterPath path = logicalToFrame().map(region->path);
            if (!spend(path.elementCount() + kDrawCost) || !cover(path.controlPointRect()))
                return false;
            if (painter_) {
                beginDraw();
                const double pw = std::max(1.0, std::abs(w * scaleX()) + std::abs(h * scaleY()));
                painter_->strokePath(path, QPen(makeBrush(*brush), pw));
            }
        }
        break;
    }
    default:
        return std::nullopt;
    }
    return finished(r);
}

bool Player::arcRecord(RecordType function, ByteReader& r) {
    const qint16 yEnd = r.s16(), xEnd = r.s16(), yStart = r.s16(), xStart = r.s16();
    const qint16 b = r.s16(), rt = r.s16(), t = r.s16(), l = r.s16();
    if (!r.ok())
        return broken();
    const QRectF rect = mapRect(l, t, rt, b);
    // An ellipse without width or height would lead to a division by zero in the angles below, so
    // nothing is drawn, and that is no error.
    if (rect.width() <= 0 || rect.height() <= 0)
        return true;
    // The start and end points need not lie on the ellipse; just their direction from the centre
    // counts. Dividing by the radii turns the ellipse into a circle, which gives the angle that
    // Qt's arcs expect, and the minus sign turns the downward y axis into angles that grow
    // counter-clockwise.
    const QPointF c = rect.center();
    const double rx = rect.width() / 2, ry = rect.height() / 2;
    // Windows draws counter-clockwise in logical space; a flipped axis turns that round on screen.
    auto angle = [&](QPointF p) {
        return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180.0 / std::numbers::pi;
    };
    const double a0 = angle(map(xStart, yStart));
    const double a1 = angle(map(xEnd, yEnd));
    // Each angle lies between -180 and 180, so adding 720 keeps the sum positive before the
    // remainder is taken. From 90 to -90 gives 540, and so a span of 180.
    double span = std::fmod(a1 - a0 + 720.0, 360.0);
    if (span <= 1e-9)
        span = 360.0;
    if (scaleX() * scaleY() < 0)
        span = span - 360.0;
    QPainterPath path;
    if (function == RecordType::Pie) {
        path.moveTo(c);
        path.arcTo(rect, a0, span);
        path.closeSubpath();
    } else {
        path.arcMoveTo(rect, a0);
        path.arcTo(rect, a0, span);
        if (function == RecordType::Chord)
            path.closeSubpath();
    }
    return drawPath(path, function != RecordType::Arc, true);
}

// The font of the selected one as drawn at the current mapping: a design-size face and the scale to it.
Player::TextFont Player::textFont(double sx, double sy) const {
    // Works at the design size throughout and returns the factor from there to frame pixels, so
    // measuring and drawing share the same metrics and small text is not rounded to whole pixel
    // sizes.
    const FontObj& f = st_.font;
    const SymbolGlyphs glyphs = symbolGlyphsFor(f.face, f.charset, isInstalled(f.face));
    // Mapped symbol text is drawn from fonts that have those characters (others stand in for the rest).
    QFont font(glyphs == SymbolGlyphs::Symbol || glyphs == SymbolGlyphs::MtExtra
                   ? QStringLiteral("Liberation Serif")
               : glyphs != SymbolGlyphs::None ? QStringLiteral("DejaVu Sans")
                                              : localFace(f.face));
    font.setPixelSize(kFontDesignSize);
    font.setWeight(QFont::Weight(std::clamp(f.weight > 0 ? f.weight : 400, 1, 1000)));
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    font.setKerning(false);
    QFontMetricsF fm(font);
    // A negative height is the em size, a positive one the whole cell; zero asks for the default.
    double em = 16.0;
    if (f.height < 0)
        em = -f.height * std::abs(sy);
    else if (f.height > 0)
        em = f.height * std::abs(sy) * kFontDesignSize / std::max(1.0, fm.ascent() + fm.descent());
    em = std::min(em, 20000.0);
    const double unit = em / kFontDesignSize; // frame pixels per design pixel
    const double average = averageCharWidth(fm);
    if (f.width != 0 && average > 0 && unit > 0) {
        // The wanted average width is compared with the font's own at this size. An average of 120
        // design pixels at unit 0.125 is 15 pixels; if the file asks for 12, the stretch is 80
        // percent. Differences of up to 2 percent are left alone, and the metrics are read again
        // after a change so that the advances follow it.
        const int stretch =
            int(std::lround(std::clamp(100.0 * std::abs(f.width * sx) / (average * unit), 1.0, 4000.0)));
        if (std::abs(stretch - 100) > 2) {
            font.setStretch(stretch);
            fm = QFontMetricsF(font);
        }
    }
    return {font, fm, glyphs, em, unit};
}

// Each unit's advance in design pixels and their sum; none each when the text is drawn in one piece.
Player::TextAdvances Player::textAdvances(const std::vector<TextUnit>& units, const std::vector<double>& dx,
                                          const QFontMetricsF& fm, double unit, double sx) const {
    std::vector<double> advances;
    double total = 0;
    // Spacings come in logical units, while the advances are in design pixels: a spacing of 2 at
    // scale 0.5 and unit 0.125 is 2 * 0.5 / 0.125 = 8. A unit of 0 would divide by zero, so the
    // spacing is then dropped.
    const double extra = unit > 0 ? st_.charExtra * std::abs(sx) / unit : 0;
    const bool justified = st_.breakCount > 0 && st_.breakExtra != 0;
    const double perBreak =
        justified && unit > 0 ? double(st_.breakExtra) / st_.breakCount * std::abs(sx) / unit : 0;
    const bool perGlyph = !dx.empty() || st_.charExtra != 0 || justified;
    if (!dx.empty()) {
        size_t byte = 0;
        for (const TextUnit& u : units) {
            double a = 0;
            // The file gives one spacing value for a byte, not for a character, so a character of
            // two bytes uses up two values and moves by their sum. If the values run out, the
            // remaining characters get an advance of 0.
            for (int i = 0; i < u.bytes && byte < dx.size(); ++i)
                a += dx[byte++];
            advances.push_back(unit > 0 ? a * std::abs(sx) / unit : 0);
            total += advances.back();
        }
    } else {
        QString all;
        for (const TextUnit& u : units) {
            all += u.text;
            if (perGlyph) {
                advances.push_back(fm.horizontalAdvance(u.text) + extra +
                                   (u.text == QLatin1String(" ") ? perBreak : 0.0));
                total += advances.back();
            }
        }
        if (!perGlyph)
            total = fm.horizontalAdvance(all);
    }
    return {std::move(advances), total, perGlyph};
}

bool Player::textRecord(QPointF logical, QByteArrayView bytes, const std::vector<double>& dx, quint16 options,
                        std::optional<QRectF> box) {
    if (!spend(bytes.size() * kGlyphCost + kDrawCost))
        return false;
    // With this flag the position in the record is ignored and the current one is used and moved
    // on, so several strings can follow one another on a line.
    const bool updateCp = hasFlag(st_.textAlign, TextAlign::UpdateCp);
    if (updateCp)
        logical = st_.cp;
    const double sx = scaleX(), sy = scaleY();
    const QPointF ref = map(logical.x(), logical.y());

    const FontObj& f = st_.font;
    TextFont tf = textFont(sx, sy);
    const SymbolGlyphs glyphs = tf.glyphs;
    const QFont& font = tf.font;
    const QFontMetricsF& fm = tf.fm;
    const double em = tf.em;
    const double unit = tf.unit;

    // Symbols without a glyph are replaced by a space before measuring, so the advances fit what
    // is drawn. The number of units and their bytes stay the same, which the spacing array depends
    // on.
    std::vector<TextUnit> units = decodeText(bytes, f.charset, glyphs);
    if (glyphs != SymbolGlyphs::None)
        for (TextUnit& u : units)
            if (!drawable(u.text, font))
                u.text = QStringLiteral(" ");
    const TextAdvances laid = textAdvances(units, dx, fm, unit, sx);
    const std::vector<double>& advances = laid.advances;
    const double total = laid.total;
    const bool perGlyph = laid.perGlyph;

    double x0 = 0;
    const TextAlign horizontal = horizontalAlignOf(st_.textAlign);
    switch (horizontal) {
    case TextAlign::Right:
        x0 = -total;
        break;
    case TextAlign::Center:
        x0 = -total / 2;
        break;
    default:
        break;
    }
    // The distance from the reference point down to the baseline, in design pixels. With top
    // alignment the baseline lies one ascent below the point, with bottom alignment one descent
    // above it.
    double baseline = fm.ascent();
    switch (verticalAlignOf(st_.textAlign)) {
    case TextAlign::Baseline:
        baseline = 0;
        break;
    case TextAlign::Bottom:
        baseline = -fm.descent();
        break;
    default:
        break;
    }
    // The current position moves past left-aligned text, back over right-aligned text, not at all for
    // centred text.
    if (updateCp && sx != 0) {
        // From design pixels to frame pixels and back to logical units: a total of 512 at unit
        // 0.0625 is 32 pixels, and at scale 0.5 that moves the position by 64. This stands before
        // the early exits, so measuring and text too small to draw move it as well.
        const double moved = total * unit / sx;
        if (horizontal == TextAlign::Left)
            st_.cp.rx() += moved;
        else if (horizontal == TextAlign::Right)
            st_.cp.rx() -= moved;
    }

    QTransform local;
    // Calls on a QTransform apply to coordinates in reverse order: the text is first scaled from
    // design size, then turned, then moved to its reference point. Escapement counts tenths of a
    // degree counter-clockwise, while Qt turns clockwise with y pointing down, hence the minus:
    // 900 makes the text run upwards.
    local.translate(ref.x(), ref.y());
    local.rotate(-f.escapement / 10.0);
    local.scale(unit, unit);
    const QRectF textBox(x0, baseline - fm.ascent(), total, fm.ascent() + fm.descent());
    QRectF frameBox;
    if (box)
        frameBox = mapRect(box->left(), box->top(), box->right(), box->bottom());
    QRectF covered = local.mapRect(textBox);
    if (hasFlag(options, ExtTextOutOption::Opaque))
        covered = covered.united(frameBox);
    if (!cover(covered))
        return false;
    if (!painter_ || em < 0.05)
        return true;

    beginDraw();
    // The clip to the text box and the text transform are meant for this string alone. Both ways
    // out below restore the painter, without which the save depth kept by play() would be wrong.
    painter_->save();
    // The box is filled and clipped before the text transform is set, because it is in frame
    // pixels and does not turn with the text. The background of the text itself is filled
    // afterwards and does turn.
    if (hasFlag(options, ExtTextOutOption::Opaque))
        painter_->fillRect(frameBox, st_.bkColor);
    if (hasFlag(options, ExtTextOutOption::Clipped) && box)
        painter_->setClipRect(frameBox, Qt::IntersectClip);
    if (hasFlag(options, ExtTextOutOption::GlyphIndex)) { // glyph numbers of a font we do not have
        painter_->restore();
        return true;
    }
    painter_->setTransform(local, true);
    if (st_.bkMode == BackgroundMode::Opaque)
        painter_->fillRect(textBox, st_.bkColor);
    painter_->setFont(font);
    painter_->setPen(st_.textColor);
    if (!perGlyph) {
        QString all;
        for (const TextUnit& u : units)
            all += u.text;
        painter_->drawText(QPointF(x0, baseline), all);
    } else {
        double x = x0;
        for (size_t i = 0; i < units.size(); ++i) {
            painter_->drawText(QPointF(x, baseline), units[i].text);
            x += advances[i];
        }
    }
    painter_->restore();
    return true;
}

bool Player::patternBlit(QRectF dest, RasterOp rop) {
    // Fills have no direction, so mirrored destinations are simply turned the right way round.
    // This is also where bitmap records end up when they have no bitmap or their operation does
    // not read one.
    dest = dest.normalized();
    if (!spend(kDrawCost) || !cover(dest))
        return false;
    if (!painter_)
        return true;
    beginDraw();
    switch (rop) {
    case RasterOp::Blackness:
        painter_->fillRect(dest, Qt::black);
        break;
    case RasterOp::Whiteness:
        painter_->fillRect(dest, Qt::white);
        break;
    case RasterOp::DstInvert:
        painter_->setCompositionMode(QPainter::CompositionMode_Difference);
        // White with the difference mode inverts what is there. The pattern case below does the
        // same with the brush, where black parts leave the picture unchanged.
        painter_->fillRect(dest, Qt::white);
        break;
    case RasterOp::PatInvert:
        painter_->setCompositionMode(QPainter::CompositionMode_Difference);
        painter_->fillRect(dest, makeBrush(st_.brush));
        break;
    case RasterOp::Destination:
        break;
    default:
        // Any operation not named above is drawn as a plain fill with the current brush, whatever
        // its exact logic is.
        if (st_.brush.style != BrushStyle::Null)
            painter_->fillRect(dest, makeBrush(st_.brush));
        break;
    }
    return true;
}

bool Player::blit(QRectF dest, std::optional<QImage> image, QRect src, RasterOp rop, bool bottomUpSource) {
    // The image must be present: callers return on a failed decode before they get here.
    QImage& img = *image;
    if (!spend(qint64(img.width()) * img.height() / 16 + kDrawCost))
        return false;
    if (src.width() < 0 || src.height() < 0) {
        // A negative source size mirrors like a negative destination.
        if (src.width() < 0) {
            // The rectangle is moved to its real left edge and the destination is mirrored in
            // exchange. A source at 10 with width -4 becomes 6 with width 4. If the destination
            // was mirrored already, the two cancel out.
            src = QRect(src.x() + src.width(), src.y(), -src.width(), src.height());
            dest = QRectF(dest.right(), dest.top(), -dest.width(), dest.height());
        }
        if (src.height() < 0) {
            src = QRect(src.x(), src.y() + src.height(), src.width(), -src.height());
            dest = QRectF(dest.left(), dest.bottom(), dest.width(), -dest.height());
        }
    }
    // For an image of 10 rows, a part of 3 rows starting at 2 from the bottom begins at row 10 - 2
    // - 3 = 5 from the top. This has to come after negative heights are resolved and before the
    // part is cut to the image.
    if (bottomUpSource) // rows of this source are counted from the bottom
        src.moveTop(img.height() - src.y() - src.height());
    const QRect clipped = src.intersected(img.rect());
    if (clipped.isEmpty() || dest.width() == 0 || dest.height() == 0)
        return true;
    // Keep the destination in step with a source that was cut at the image edge.
    const double fx = dest.width() / src.width(), fy = dest.height() / src.height();
    // If the source starts at -2 with a width of 10 and the destination is 20 wide, the factor is
    // 2: the part that exists starts 4 pixels further in and is 16 wide. The factors carry the
    // sign of the destination, so this also holds for mirrored ones.
    QRectF target(dest.left() + (clipped.left() - src.left()) * fx,
                  dest.top() + (clipped.top() - src.top()) * fy, clipped.width() * fx, clipped.height() * fy);
    // The direction must be noted before normalising removes it. The image is then mirrored
    // itself, since the target handed to the painter has positive sides.
    const bool flipX = target.width() < 0, flipY = target.height() < 0;
    target = target.normalized();
    if (!cover(target))
        return false;
    if (!painter_)
        return true;
    QImage part = img.copy(clipped);
    if (flipX || flipY)
        part = part.mirrored(flipX, flipY);
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (rop) {
    case RasterOp::NotSrcCopy:
        part.invertPixels();
        break;
    case RasterOp::SrcAnd: // white keeps the destination
        // Transparent pictures are often drawn in two steps, a mask with AND and then the image
        // with OR or XOR. Taking the neutral colour out beforehand leaves the destination
        // untouched there, and the blend mode handles the rest.
        part = keyedOut(part, 0xFFFFFFFF);
        mode = QPainter::CompositionMode_Multiply;
        break;
    case RasterOp::SrcPaint: // black keeps the destination
        part = keyedOut(part, 0xFF000000);
        mode = QPainter::CompositionMode_Lighten;
        break;
    case RasterOp::SrcInvert:
        part = keyedOut(part, 0xFF000000);
        mode = QPainter::CompositionMode_Difference;
        break;
    default:
        break;
    }
    beginDraw();
    painter_->setCompositionMode(mode);
    // Shrinking averages, as the half-tone mode does; enlarging keeps the pixels sharp.
    const QRectF onDevice = base_.mapRect(target);
    painter_->setRenderHint(QPainter::SmoothPixmapTransform,
                            onDevice.width() < part.width() || onDevice.height() < part.height());
    painter_->drawImage(target, part);
    return true;
}

bool Player::fillRegion(const QPainterPath& logicalPath, const QBrush& brush,
                        QPainter::CompositionMode mode) {
    // The region is mapped before it is charged, with the window as it is now. The mode is set
    // after beginDraw(), which would otherwise reset it.
    const QPainterPath path = logicalToFrame().map(logicalPath);
    if (!spend(path.elementCount() + kDrawCost) || !cover(path.controlPointRect()))
        return false;
    if (!painter_)
        return true;
    beginDraw();
    painter_->setCompositionMode(mode);
    painter_->fillPath(path, brush);
    return true;
}

bool Player::regionRecord(ByteReader& r) {
    const QByteArrayView bytes = r.rest();
    // Writers disagree on the width of the object count (4 bytes as documented, 2 in some libraries), so
    // both layouts are tried; a region whose scans make sense in neither is its bounding box.
    auto parse = [&](qsizetype countWidth, RegionObj& region, QRectF& bounds) {
        // Each attempt reads from the start with its own reader and empties the path, so nothing
        // of a failed first layout remains in the second.
        ByteReader p(bytes);
        // With a count of 4 bytes the scans start after 10 + 12 = 22 bytes, with one of 2 bytes
        // after 8 + 12 = 20, which is the shortest header accepted below.
        p.skip(4 + countWidth + 2); // next in chain, object type, object count, region size
        const int scans = p.s16();
        p.s16(); // largest scan
        const qint16 bl = p.s16(), bt = p.s16(), br = p.s16(), bb = p.s16();
        if (!p.ok() || scans < 0)
            return false;
        bounds = QRectF(QPointF(bl, bt), QPointF(br, bb));
        region.path = QPainterPath();
        region.path.setFillRule(Qt::WindingFill);
        for (int i = 0; i < scans; ++i) {
            // A scan is a band from top to bottom with a list of left and right edges, so its
            // count must be even. The check asks for the edges and the 2 bytes of the repeated
            // count behind them.
            const int count = p.u16();
            const qint16 top = p.s16(), bottom = p.s16();
            if (!p.ok() || (count & 1) || !p.has(qsizetype(count) * 2 + 2))
                return false;
            for (int k = 0; k < count / 2; ++k) {
                const qint16 left = p.s16(), right = p.s16();
                // Empty or reversed spans are passed over without making the region invalid.
                if (right > left && bottom > top)
                    region.path.addRect(QRectF(QPointF(left, top), QPointF(right, bottom)));
            }
            // The count is repeated at the end of a scan. That is the main evidence for the right
            // layout: read two bytes off, the numbers would hardly agree.
            if (p.u16() != count)
                return false;
        }
        if (scans == 0 && bounds.width() > 0 && bounds.height() > 0)
            region.path.addRect(bounds);
        return p.ok();
    };
    if (!spend(bytes.size() / 4 + 1))
        return false;
    // Windows creates nothing from a record too short for the region header and plays on; the slot
    // stays free, which later handles depend on.
    if (bytes.size() < 20)
        return true;
    RegionObj region;
    QRectF bounds;
    // The documented layout goes first. If both fail, `bounds` holds the box from the last attempt
    // whose header could be read, or an empty one, and an empty region still takes its slot.
    if (!parse(4, region, bounds) && !parse(2, region, bounds)) {
        region.path = QPainterPath();
        if (bounds.width() > 0 && bounds.height() > 0)
            region.path.addRect(bounds);
    }
    return addObject(std::move(region));
}

} // namespace

// Acts on all players in the process, including those already running, from their next path on.
void forceSmoothingForTesting(bool on) {
    smoothEverything.store(on, std::memory_order_relaxed);
}

// Paints onto the caller's painter and leaves its state as it was. `frameToPainter` takes frame
// pixels to the painter's device and replaces the transform set there. The work is reported on
// failure too.
bool playMetafile(const Metafile& file, QPainter& painter, const QTransform& frameToPainter, QString* error,
                  const std::atomic<bool>* cancel, qint64* workUnits) {
    Player player(file, file.frame(), &painter, frameToPainter, cancel);
    const bool ok = player.play(error);
    if (workUnits)
        *workUnits = player.work();
    return ok;
}

// A null painter turns the same playback into a measurement. The frame is passed in rather than
// taken from the file, because Metafile calls this while its own frame is still being worked out.
// On failure `drawn` receives the bounds reached so far.
bool measureDrawing(const Metafile& file, const Frame& frame, QRectF* drawn, QString* error) {
    Player player(file, frame, nullptr, QTransform());
    const bool ok = player.play(error);
    if (drawn)
        *drawn = player.drawn();
    return ok;
}

} // namespace wortava::wmf
