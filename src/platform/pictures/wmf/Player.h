// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "platform/pictures/wmf/Metafile.h"

#include <QPainter>
#include <QRectF>
#include <QTransform>

#include <atomic>

namespace wortava::wmf {

// Plays every record onto `painter`, whose coordinates relate to the natural frame by `frameToPainter`.
// Stops with false (and a reason) at the first record that fails a check, when a cap is reached or when
// `cancel` is set. `workUnits` receives what the file cost against Limits::maxWorkUnits.
bool playMetafile(const Metafile& file, QPainter& painter, const QTransform& frameToPainter,
                  QString* error = nullptr, const std::atomic<bool>* cancel = nullptr,
                  qint64* workUnits = nullptr);

// For tests: every path is drawn smoothed, whatever the budget has left (the budget still applies).
void forceSmoothingForTesting(bool on);

// Plays without painting and collects the bounds of what would be drawn, in the coordinates of `frame`.
bool measureDrawing(const Metafile& file, const Frame& frame, QRectF* drawn, QString* error = nullptr);

} // namespace wortava::wmf
