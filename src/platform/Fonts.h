// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QFont>
#include <QString>

namespace wortava {

// Before the QApplication exists: a font configuration of only the faces the start screen draws
// with, so that the start does not read the whole list of installed fonts. Without those faces
// the system's configuration stays in use.
void useStartFontConfiguration();
// Once the start screen has painted: every installed font again, for the other screens and the
// text in pictures.
void useSystemFontConfiguration();

// Registers the bundled or system fonts that stand in for the Windows faces. Call once after
// the QApplication exists; safe to call again.
void installFontSubstitutes();

// A font for a Windows face name and point size, mapped to a metric-compatible local face.
QFont windowsFont(const QString& face, double pointSize, bool bold = false);

// The default dialog font, "MS Sans Serif" 8.25 pt regular.
QFont dialogFont(bool bold = false);

} // namespace wortava
