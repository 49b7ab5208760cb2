// Each benchmark's timed samples, kept so that the end of a run can print medians and ratios
// against the baseline measured in the same run.
#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace yjx::bench {

inline std::map<std::string, std::vector<double>>& Samples() {
    static std::map<std::string, std::vector<double>> samples;
    return samples;
}

inline void Record(const std::string& name, double value) {
    Samples()[name].push_back(value);
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

inline double Median(const std::string& name) {
    return Median(Samples()[name]);
}

// One line per measured thing: its median (scaled to `unit`) and, when given, the ratio to a baseline.
inline void PrintRow(const std::string& name, const char* unit, double scale,
                     const std::string& baseline = {}) {
    const double value = Median(name);
    if (baseline.empty()) {
        std::printf("%-34s %12.2f %s\n", name.c_str(), value * scale, unit);
    } else {
        const double base = Median(baseline);
        std::printf("%-34s %12.2f %s   x %.2f of %s\n", name.c_str(), value * scale, unit,
                    base > 0 ? value / base : 0, baseline.c_str());
    }
}

}  // namespace yjx::bench
