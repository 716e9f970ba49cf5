// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "platform/random/RandomSource.h"

#include <deque>

namespace wortava {

// Returns prepared draws in order, then 0.
class ScriptedRandomSource final : public RandomSource {
public:
    void seedFromTimeOfDay() override { ++seeds; }
    float next() override {
        if (draws_.empty())
            return 0.0f;
        const float r = draws_.front();
        draws_.pop_front();
        return r;
    }
    void push(float r) { draws_.push_back(r); }
    void clear() { draws_.clear(); }
    std::size_t remaining() const { return draws_.size(); }
    int seeds = 0;

private:
    std::deque<float> draws_;
};

} // namespace wortava
