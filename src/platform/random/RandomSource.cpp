// SPDX-License-Identifier: EUPL-1.2
#include "platform/random/RandomSource.h"

#include <QTime>

namespace wortava {

void ClockRandomSource::seedFromTimeOfDay() {
    engine_.seed(static_cast<std::uint32_t>(QTime::currentTime().msecsSinceStartOfDay()) ^ 0x9e3779b9u);
}

float ClockRandomSource::next() {
    return static_cast<float>(engine_() >> 8) * (1.0f / 16777216.0f);
}

} // namespace wortava
