// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <cstdint>
#include <deque>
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

// Returns prepared draws in order, then 0.
class ScriptedRandomSource final : public RandomSource {
public:
    void seedFromTimeOfDay() override { ++seeds; }
    float next() override;
    void push(float r) { draws_.push_back(r); }
    void clear() { draws_.clear(); }
    std::size_t remaining() const { return draws_.size(); }
    int seeds = 0;

private:
    std::deque<float> draws_;
};

} // namespace wortava
