// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "WmfWriter.h"

#include <vector>

namespace demoassets {

// Every picture is drawn on a 180 x 180 px card, which fits the spelling screen's picture box.
inline constexpr int kPictureSize = 180;

struct Picture {
    const char* name; // the "Bild" value of its spelling question
    void (*draw)(WmfWriter&);
};

const std::vector<Picture>& pictures();

} // namespace demoassets
