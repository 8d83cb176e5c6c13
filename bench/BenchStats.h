// Figures of a benchmark: minimum, median, 99th percentile and maximum of a set of samples.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// Reduces samples to order statistics and prints them as one aligned line. The samples are sorted
// in a by-value copy, so the caller's order survives, and an empty set yields zeros.
struct BenchStats {
    double min = 0;
    double median = 0;
    double p99 = 0;
    double max = 0;
    size_t count = 0;
};

inline BenchStats benchStats(std::vector<double> samples)
{
    BenchStats s;
    if (samples.empty()) {
        return s;
    }
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) {
        // Rounds to the nearest rank without interpolating: for 10 samples the median is index 5
        // (4.5 + 0.5) and p99 is index 9, the maximum.
        size_t i = static_cast<size_t>(q * static_cast<double>(samples.size() - 1) + 0.5);
        return samples[std::min(i, samples.size() - 1)];
    };
    s.min = samples.front();
    s.median = at(0.5);
    s.p99 = at(0.99);
    s.max = samples.back();
    s.count = samples.size();
    return s;
}

inline void benchPrint(const std::string &name, const std::string &unit, const std::vector<double> &samples)
{
    BenchStats s = benchStats(samples);
    printf("%-44s n=%-5zu min %9.3f  median %9.3f  p99 %9.3f  max %9.3f %s\n", name.c_str(), s.count, s.min,
           s.median, s.p99, s.max, unit.c_str());
    fflush(stdout);
}
