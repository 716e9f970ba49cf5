// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "platform/pictures/wmf/Metafile.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>

#include <atomic>

namespace wortava::wmf {

// Plays `file` onto `painter` with its natural frame laid onto `target` (painter coordinates). Drawing is
// not clipped to the target; the painter's own clip applies. False, with a reason, when a record fails or
// when `cancel` is set (from any thread) before the last record. `workUnits` receives the cost.
bool render(const Metafile& file, QPainter& painter, const QRectF& target, QString* error = nullptr,
            const std::atomic<bool>* cancel = nullptr, qint64* workUnits = nullptr);

// Renders at the natural size times `scale` pixels, with devicePixelRatio `scale`, on `background`
// (transparent by default, ARGB32 premultiplied). A null image on failure.
QImage renderImage(const Metafile& file, qreal scale = 1.0, const QColor& background = Qt::transparent,
                   QString* error = nullptr, const std::atomic<bool>* cancel = nullptr);

// Parses and renders in one step.
QImage renderImage(const QByteArray& bytes, qreal scale = 1.0, const QColor& background = Qt::transparent,
                   QString* error = nullptr, const std::atomic<bool>* cancel = nullptr);

} // namespace wortava::wmf
