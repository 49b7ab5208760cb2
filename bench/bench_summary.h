// Each benchmark's timed samples, kept so that the end of a run can print medians and ratios
// against the baseline measured in the same run.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// The value below which `share` of the samples lie, by the nearest rank.
inline double Quantile(std::vector<double> v, double share) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(share * static_cast<double>(v.size() - 1) + 0.5)];
}

// The machine's load when the table is printed: other work on it shows in every figure, though the
// interleaving spreads it over the program and its baseline alike.
inline std::string LoadNote() {
    double load[1] = {0};
    char text[64];
    std::snprintf(text, sizeof text, "load average %.2f", getloadavg(load, 1) == 1 ? load[0] : -1.0);
    return text;
}

inline void PrintTitle(const std::string& title) {
    std::printf("\n%s, %s\n%-64s %10s %4s %17s %8s  %s\n", title.c_str(), LoadNote().c_str(), "", "median",
                "n", "middle half", "ratio", "baseline");
}

// One line per measured thing: its median (scaled to `unit`), the sample count, the range of the
// middle half of the samples and, when given, the
// ratio to a baseline's median, with the target ratio it is held to (0: none) and whether it met it.
inline void PrintRow(const std::string& name, const char* unit, double scale,
                     const std::string& baseline = {}, double target = 0) {
    const auto& samples = Samples()[name];
    if (samples.empty()) return;  // not run: filtered out, or it failed
    const double value = Median(name);
    std::printf("%-64s %10.2f %-2s %4zu %8.2f-%-8.2f", name.c_str(), value * scale, unit, samples.size(),
                Quantile(samples, 0.25) * scale, Quantile(samples, 0.75) * scale);
    if (!baseline.empty()) {
        const double base = Median(baseline);
        const double ratio = base > 0 ? value / base : 0;
        std::printf(" %7.2fx  %s", ratio, baseline.c_str());
        if (target > 0)
            std::printf("  [target <= %.2fx: %s]", target,
                        samples.empty() || base <= 0 ? "no samples"
                        : ratio <= target            ? "met"
                                                     : "NOT met");
    }
    std::printf("\n");
}

}  // namespace yjx::bench
