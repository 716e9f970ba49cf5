// SPDX-License-Identifier: EUPL-1.2
#include "platform/RandomSource.h"

#include <QTime>

namespace wortava {

void ClockRandomSource::seedFromTimeOfDay() {
    engine_.seed(static_cast<std::uint32_t>(QTime::currentTime().msecsSinceStartOfDay()) ^ 0x9e3779b9u);
}

float ClockRandomSource::next() {
    return static_cast<float>(engine_() >> 8) * (1.0f / 16777216.0f);
}

float ScriptedRandomSource::next() {
    if (draws_.empty())
        return 0.0f;
    const float r = draws_.front();
    draws_.pop_front();
    return r;
}

} // namespace wortava
