// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QColor>

namespace wortava {

// The Windows system colours the screens name, with their classic-scheme values.
enum class SystemColor {
    InfoBackground,      // COLOR_INFOBK
    Background,          // COLOR_BACKGROUND (desktop)
    InactiveCaptionText, // COLOR_INACTIVECAPTIONTEXT
    ButtonFace,          // COLOR_BTNFACE
    ButtonText,          // COLOR_BTNTEXT
    MenuText,            // COLOR_MENUTEXT
    HighlightText,       // COLOR_HIGHLIGHTTEXT
};

QColor systemColor(SystemColor which);

} // namespace wortava
