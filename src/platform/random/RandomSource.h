// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <cstdint>
#include <random>

namespace wortava {

// Uniform single-precision values in [0, 1).
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void seedFromTimeOfDay() = 0;
    virtual float next() = 0;
};

class ClockRandomSource final : public RandomSource {
public:
    void seedFromTimeOfDay() override;
    // 24 random bits scaled by 2^-24: every float step of [0, 1) and never 1.0, which
    // std::generate_canonical<float> can return after rounding.
    float next() override;

private:
    std::mt19937 engine_{5489u};
};

} // namespace wortava
