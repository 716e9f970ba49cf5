// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QByteArray>
#include <QHash>
#include <QSize>
#include <QString>
#include <QStringList>

namespace wortava::auswertung {

// A question picture as a small PNG for the report page.
struct Thumbnail {
    QString shown;   // "bilder/hund.wmf"
    QString problem; // why there is no picture; empty when there is one
    QByteArray png;  // at twice the shown size, for sharp print and high-density screens
    QSize size;      // shown size in CSS pixels
};

// Fits within this many CSS pixels a side; smaller pictures keep their size.
inline constexpr int kThumbnailSide = 64;

// Renders the thumbnails of `names` from `pictureFolder` as the spelling quiz finds and draws them
// (metafile first, then SVG, PNG, JPEG) and as its box shows them (a larger picture fitted, a larger
// metafile's top-left corner), on several threads. Needs a QGuiApplication.
QHash<QString, Thumbnail> makeThumbnails(const QStringList& names, const QString& pictureFolder);

} // namespace wortava::auswertung
