// Median and 99th percentile of per-iteration samples, as the latency benchmarks report
// them: counters "median_<unit>" and "p99_<unit>"; and the skip of a benchmark whose
// service is missing. Built into every benchmark executable beside BenchmarkMain.cpp.
#pragma once

#include "support/RequiredService.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace Velmo::Testing {

struct Percentiles {
    double median = 0.0; // the upper median for an even count
    double p99 = 0.0;    // nearest rank
};

// Nothing for no samples.
inline std::optional<Percentiles> percentiles(std::vector<double> samples)
{
    if (samples.empty())
        return std::nullopt;
    std::sort(samples.begin(), samples.end());
    return Percentiles{samples[samples.size() / 2], samples[std::min(samples.size() - 1, samples.size() * 99 / 100)]};
}

// Sets both counters (none without samples) and returns the figures.
inline std::optional<Percentiles> reportPercentiles(benchmark::State &state, std::vector<double> samples,
                                                    const std::string &unit)
{
    const auto figures = percentiles(std::move(samples));
    if (figures) {
        state.counters["median_" + unit] = figures->median;
        state.counters["p99_" + unit] = figures->p99;
    }
    return figures;
}

inline double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// True when a service the benchmark needs is `missing`: an error in CI, where the test
// services must run; a skip (an empty run) elsewhere.
inline bool missingService(benchmark::State &state, const std::optional<QString> &missing)
{
    if (!missing)
        return false;
    if (servicesRequired())
        state.SkipWithError(missing->toStdString().c_str());
    else
        for (auto _ : state) {
        }
    return true;
}

} // namespace Velmo::Testing
