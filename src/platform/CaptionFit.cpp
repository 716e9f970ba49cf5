// SPDX-License-Identifier: EUPL-1.2
#include "platform/CaptionFit.h"

#include "platform/text/FontFaces.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTextLayout>

namespace wortava {

namespace {

constexpr double kPointStep = 0.5;
constexpr int kFloorPixelSize = 8; // for fonts sized in pixels

bool fitsAsStyleDraws(const QString& caption, const QFont& font, const QSizeF& area, int flags) {
    const QRectF needed = QFontMetricsF(font).boundingRect(
        QRectF(QPointF(0, 0), area), flags | Qt::TextWordWrap | Qt::AlignHCenter, caption);
    return needed.width() <= area.width() && needed.height() <= area.height();
}

// The face at another size; a bitmap face has only its strikes, so its outline stand-in takes over.
QFont resized(const QFont& font, double pointSize, int pixelSize) {
    QFont out = font;
    if (pointSize > 0)
        out.setPointSizeF(pointSize);
    else
        out.setPixelSize(pixelSize);
    const QString family = QFontInfo(font).family();
    if (!QFontDatabase::isScalable(family))
        out.setFamily(localFace(family));
    return out;
}

// What the style's drawing leaves of the mnemonic markers: "&&" is one "&", a lone "&" nothing.
QString withoutMnemonics(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && ++i >= caption.size())
            break;
        out += caption[i];
    }
    return out;
}

// Lines broken at word boundaries, inside a word only where it is wider than the area; the lines that
// fit whole. `*all` tells whether every line fit.
QStringList wrappedLines(const QString& text, const QFont& font, const QSizeF& area, bool* all) {
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    double height = 0;
    *all = true;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(area.width());
        if (height + line.height() > area.height()) {
            *all = false;
            break;
        }
        height += line.height();
        lines.append(laid.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

} // namespace

CaptionLayout layoutCaption(const QString& caption, const QFont& font, const QSizeF& area, int flags) {
    if (fitsAsStyleDraws(caption, font, area, flags))
        return {font, {}, true};
    const bool points = font.pointSizeF() > 0;
    const double start = points ? font.pointSizeF() : font.pixelSize();
    const double floor = points ? kCaptionFloorPointSize : kFloorPixelSize;
    const double step = points ? kPointStep : 1.0;
    const int steps = int((start - floor) / step + 1e-9);
    for (int k = 1; k <= steps; ++k) {
        const double size = start - k * step;
        const QFont smaller = resized(font, points ? size : 0, points ? 0 : int(size));
        if (fitsAsStyleDraws(caption, smaller, area, flags))
            return {smaller, {}, true};
    }
    CaptionLayout layout;
    layout.font = resized(font, points ? floor : 0, points ? 0 : int(floor));
    layout.lines = wrappedLines(withoutMnemonics(caption), layout.font, area, &layout.fits);
    return layout;
}

bool captionFitsAtFloor(const QString& caption, const QFont& font, const QSizeF& area) {
    return layoutCaption(caption, font, area, Qt::TextHideMnemonic).fits;
}

} // namespace wortava
