// SPDX-License-Identifier: EUPL-1.2
#include "platform/SystemColors.h"

namespace wortava {

QColor systemColor(SystemColor which) {
    switch (which) {
    case SystemColor::InfoBackground:
        return {255, 255, 225};
    case SystemColor::Background:
        return {58, 110, 165};
    case SystemColor::InactiveCaptionText:
        return {212, 208, 200};
    case SystemColor::ButtonFace:
        return {212, 208, 200};
    case SystemColor::ButtonText:
    case SystemColor::MenuText:
        return {0, 0, 0};
    case SystemColor::HighlightText:
        return {255, 255, 255};
    }
    return {0, 0, 0};
}

} // namespace wortava
