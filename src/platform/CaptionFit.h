// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace wortava {

// The smallest size a button caption is drawn in to make it fit: about three quarters of the dialog
// font's 8.25 points.
inline constexpr double kCaptionFloorPointSize = 6.0;

// How a caption is drawn in a button's contents area: broken at word boundaries, centred.
struct CaptionLayout {
    QFont font;
    // Empty: drawn as the style draws word-wrapped text, all of it. Otherwise these lines, each
    // centred, in `font` (the floor size): broken inside a word wider than the area, and only the
    // lines that fit whole.
    QStringList lines;
    bool fits = true; // the whole caption shows
};

// A caption that does not fit `area` in `font` is laid out in a smaller size of the same face (its
// outline stand-in where the face has no smaller strike), down to the floor; only then is a word wider
// than the area broken inside, and the lines that still do not fit are left out. `flags` are the
// Qt::TextFlag values the caption is drawn with (mnemonics). Needs Qt Gui only.
CaptionLayout layoutCaption(const QString& caption, const QFont& font, const QSizeF& area, int flags);

// Whether the whole caption shows on a button whose contents area is `area` and whose font is `font`,
// at the floor size at the least (for a hint before the caption reaches a button).
bool captionFitsAtFloor(const QString& caption, const QFont& font, const QSizeF& area);

} // namespace wortava
