// SPDX-License-Identifier: EUPL-1.2
#include "platform/random/RandomSource.h"

#include <QTime>
#include <algorithm>
#include <cmath>

namespace wortava {

void ClockRandomSource::seedFromTimeOfDay() {
    engine_.seed(static_cast<std::uint32_t>(QTime::currentTime().msecsSinceStartOfDay()) ^ 0x9e3779b9u);
}

float ClockRandomSource::next() {
    return static_cast<float>(engine_() >> 8) * (1.0f / 16777216.0f);
}

std::int32_t drawPosition(float r, std::int32_t n) {
    const double position = std::floor(static_cast<double>(r) * static_cast<double>(n) + 1.0);
    return static_cast<std::int32_t>(std::clamp(position, 1.0, static_cast<double>(std::max(n, 1))));
}

} // namespace wortava
