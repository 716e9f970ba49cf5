#pragma once

#include <QFont>
#include <QString>

namespace wortava {

// Registers the bundled or system fonts that stand in for the Windows faces. Call once after
// the QApplication exists; safe to call again.
void installFontSubstitutes();

// A font for a Windows face name and point size, mapped to a metric-compatible local face.
QFont windowsFont(const QString& face, double pointSize, bool bold = false);

// The default dialog font, "MS Sans Serif" 8.25 pt regular.
QFont dialogFont(bool bold = false);

} // namespace wortava
