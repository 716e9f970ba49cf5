// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QString>

namespace wortava {

// The installed face that stands in for a Windows face of nearly the same metrics, for the
// screens and for the text in pictures. Case does not matter; a face without a stand-in is
// returned as it is, no face at all gets the sans-serif stand-in.
QString localFace(const QString& windowsFace);

} // namespace wortava
