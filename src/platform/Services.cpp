// SPDX-License-Identifier: EUPL-1.2
#include "platform/Services.h"

#include "platform/MessageBoxes.h"

namespace wortava {

Services& services() {
    static Services s;
    return s;
}

MessageBoxes& messageBoxes() {
    static QtMessageBoxes fallback;
    return services().messageBoxes ? *services().messageBoxes : fallback;
}

} // namespace wortava
