// SPDX-License-Identifier: EUPL-1.2
#pragma once

// Google Benchmark runs whose closing lines give each measured case against its baseline from
// the same run, as "ours/baseline".

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace benchsupport {

// Keeps the real time per iteration of each benchmark (by its full name) for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    double time(const std::string& name) const {
        const auto it = times_.find(name);
        return it == times_.end() ? 0.0 : it->second;
    }
    // Prints "ours/baseline" for each pair; a pair missing a side (skipped) is said so.
    void printRatios(const std::vector<std::pair<std::string, std::string>>& pairs) const {
        for (const auto& [ours, baseline] : pairs) {
            const double a = time(ours), b = time(baseline);
            if (a > 0 && b > 0)
                std::printf("ours/baseline %s / %s: %.3g\n", ours.c_str(), baseline.c_str(), a / b);
            else
                std::printf("ours/baseline %s / %s: not measured\n", ours.c_str(), baseline.c_str());
        }
    }

private:
    std::map<std::string, double> times_;
};

} // namespace benchsupport
