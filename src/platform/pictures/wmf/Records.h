// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QtGlobal>

#include <type_traits>

// The metafile format's numbers, named as the format names them. The player reads them, and the demo
// pictures' writer and the tests write them, so each number is spelled out once, here.
namespace wortava::wmf {

// Record function numbers. The high byte of most of them is the parameter count, which the no-bitmap
// variants of the blit records rely on.
enum class RecordType : quint16 {
    Eof = 0x0000,
    SaveDc = 0x001E,
    RealizePalette = 0x0035,
    SetPalEntries = 0x0037,
    CreatePalette = 0x00F7,
    SetBkMode = 0x0102,
    SetMapMode = 0x0103,
    SetRop2 = 0x0104,
    SetRelAbs = 0x0105,
    SetPolyFillMode = 0x0106,
    SetStretchBltMode = 0x0107,
    SetTextCharExtra = 0x0108,
    RestoreDc = 0x0127,
    InvertRegion = 0x012A,
    PaintRegion = 0x012B,
    SelectClipRegion = 0x012C,
    SelectObject = 0x012D,
    SetTextAlign = 0x012E,
    ResizePalette = 0x0139,
    DibCreatePatternBrush = 0x0142,
    SetLayout = 0x0149,
    DeleteObject = 0x01F0,
    CreatePatternBrush = 0x01F9,
    SetBkColor = 0x0201,
    SetTextColor = 0x0209,
    SetTextJustification = 0x020A,
    SetWindowOrg = 0x020B,
    SetWindowExt = 0x020C,
    SetViewportOrg = 0x020D,
    SetViewportExt = 0x020E,
    OffsetWindowOrg = 0x020F,
    OffsetViewportOrg = 0x0211,
    LineTo = 0x0213,
    MoveTo = 0x0214,
    OffsetClipRgn = 0x0220,
    FillRegion = 0x0228,
    SetMapperFlags = 0x0231,
    SelectPalette = 0x0234,
    CreatePenIndirect = 0x02FA,
    CreateFontIndirect = 0x02FB,
    CreateBrushIndirect = 0x02FC,
    Polygon = 0x0324,
    Polyline = 0x0325,
    ScaleWindowExt = 0x0410,
    ScaleViewportExt = 0x0412,
    ExcludeClipRect = 0x0415,
    IntersectClipRect = 0x0416,
    Ellipse = 0x0418,
    FloodFill = 0x0419,
    Rectangle = 0x041B,
    SetPixel = 0x041F,
    FrameRegion = 0x0429,
    AnimatePalette = 0x0436,
    TextOut = 0x0521,
    PolyPolygon = 0x0538,
    ExtFloodFill = 0x0548,
    RoundRect = 0x061C,
    PatBlt = 0x061D,
    Escape = 0x0626,
    CreateRegion = 0x06FF,
    Arc = 0x0817,
    Pie = 0x081A,
    Chord = 0x0830,
    BitBlt = 0x0922,
    DibBitBlt = 0x0940,
    ExtTextOut = 0x0A32,
    StretchBlt = 0x0B23,
    DibStretchBlt = 0x0B41,
    SetDibToDev = 0x0D33,
    StretchDib = 0x0F43,
};

enum class MapMode : quint16 {
    Text = 1,
    LoMetric = 2,
    HiMetric = 3,
    LoEnglish = 4,
    HiEnglish = 5,
    Twips = 6,
    Isotropic = 7,
    Anisotropic = 8,
};

enum class BackgroundMode : quint16 {
    Transparent = 1,
    Opaque = 2,
};

enum class PolyFillMode : quint16 {
    Alternate = 1,
    Winding = 2,
};

// How a pen's colour meets the destination (SetRop2).
enum class BinaryRasterOp : quint16 {
    Black = 1,
    NotMergePen = 2,
    MaskNotPen = 3,
    NotCopyPen = 4,
    MaskPenNot = 5,
    Not = 6,
    XorPen = 7,
    NotMaskPen = 8,
    MaskPen = 9,
    NotXorPen = 10,
    Nop = 11,
    MergeNotPen = 12,
    CopyPen = 13,
    MergePenNot = 14,
    MergePen = 15,
    White = 16,
};

// How source, brush and destination combine in the blit records: the operation's truth table in the high
// word, its code in the low word. The format has 256 of them; these are the ones with names of their own.
enum class RasterOp : quint32 {
    Blackness = 0x00000042,
    NotSrcErase = 0x001100A6,
    NotSrcCopy = 0x00330008,
    SrcErase = 0x00440328,
    DstInvert = 0x00550009,
    PatInvert = 0x005A0049,
    SrcInvert = 0x00660046,
    SrcAnd = 0x008800C6,
    Destination = 0x00AA0029, // "D": leaves the destination as it is
    MergePaint = 0x00BB0226,
    MergeCopy = 0x00C000CA,
    SrcCopy = 0x00CC0020,
    SrcPaint = 0x00EE0086,
    PatCopy = 0x00F00021,
    PatPaint = 0x00FB0A09,
    Whiteness = 0x00FF0062,
};

// A pen's style word holds three fields: the line style, the end cap and the join.
enum class PenStyle : quint16 {
    Solid = 0,
    Dash = 1,
    Dot = 2,
    DashDot = 3,
    DashDotDot = 4,
    Null = 5,
    InsideFrame = 6,
    UserStyle = 7,
    Alternate = 8,
};
enum class PenEndCap : quint16 {
    Round = 0x0000,
    Square = 0x0100,
    Flat = 0x0200,
};
enum class PenJoin : quint16 {
    Round = 0x0000,
    Bevel = 0x1000,
    Miter = 0x2000,
};
constexpr PenStyle penStyleOf(quint16 word) {
    return PenStyle(word & 0x000F);
}
constexpr PenEndCap penEndCapOf(quint16 word) {
    return PenEndCap(word & 0x0F00);
}
constexpr PenJoin penJoinOf(quint16 word) {
    return PenJoin(word & 0xF000);
}

enum class BrushStyle : quint16 {
    Solid = 0,
    Null = 1,
    Hatched = 2,
    Pattern = 3,
    Indexed = 4,
    DibPattern = 5,
    DibPatternPt = 6,
    Pattern8x8 = 7,
    DibPattern8x8 = 8,
    MonoPattern = 9,
};

enum class HatchStyle : quint16 {
    Horizontal = 0,
    Vertical = 1,
    FDiagonal = 2,
    BDiagonal = 3,
    Cross = 4,
    DiagCross = 5,
};

// SetTextAlign's word: a flag and two fields, each field one of the values listed for it.
enum class TextAlign : quint16 {
    UpdateCp = 0x0001,
    Left = 0x0000, // horizontal
    Right = 0x0002,
    Center = 0x0006,
    Top = 0x0000, // vertical
    Bottom = 0x0008,
    Baseline = 0x0018,
};
constexpr TextAlign horizontalAlignOf(quint16 word) {
    return TextAlign(word & 0x0006);
}
constexpr TextAlign verticalAlignOf(quint16 word) {
    return TextAlign(word & 0x0018);
}

// What a bitmap's colour table holds: colours, or indices into the palette.
enum class ColorUsage : quint16 {
    RgbColors = 0,
    PalColors = 1,
};

// Option flags of ExtTextOut.
enum class ExtTextOutOption : quint16 {
    Opaque = 0x0002,
    Clipped = 0x0004,
    GlyphIndex = 0x0010,
    Pdy = 0x2000,
};

// The number a name stands for, as it is written into a file.
template <typename E>
requires std::is_enum_v<E>
constexpr std::underlying_type_t<E> code(E value) {
    return static_cast<std::underlying_type_t<E>>(value);
}

// Whether a word of flags has `flag` set.
template <typename E>
requires std::is_enum_v<E>
constexpr bool hasFlag(quint32 word, E flag) {
    return (word & code(flag)) != 0;
}

} // namespace wortava::wmf
