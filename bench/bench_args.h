// The benchmarks' own command line: bare numbers are record counts, --name=value options, and
// everything else (--benchmark_...) goes on to Google Benchmark.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace yjx::bench {

class Args {
public:
    // Takes its own arguments out of argv and hands the rest to Google Benchmark, with the
    // repetitions of all benchmarks shuffled together so that each kind sees the same machine; a
    // --benchmark_ flag given overrides these.
    Args(int& argc, char** argv, std::vector<int> defaultCounts) {
        std::vector<char*> rest{argv[0]};
        std::string interleave = "--benchmark_enable_random_interleaving=true";
        // The table at the end has the medians; each repetition's line would only bury it.
        std::string aggregates = "--benchmark_report_aggregates_only=true";
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            if (!a.empty() && a.find_first_not_of("0123456789") == std::string::npos) {
                counts_.push_back(std::atoi(a.c_str()));
            } else if (a.rfind("--", 0) == 0 && a.rfind("--benchmark_", 0) != 0 &&
                       a.find('=') != std::string::npos) {
                options_[a.substr(2, a.find('=') - 2)] = a.substr(a.find('=') + 1);
            } else {
                rest.push_back(argv[i]);
            }
        }
        if (counts_.empty()) counts_ = std::move(defaultCounts);
        rest.insert(rest.begin() + 1, {interleave.data(), aggregates.data()});
        int count = static_cast<int>(rest.size());
        benchmark::Initialize(&count, rest.data());
        if (benchmark::ReportUnrecognizedArguments(count, rest.data())) std::exit(2);
    }

    const std::vector<int>& Counts() const { return counts_; }
    int Int(const std::string& name, int fallback) const {
        const auto it = options_.find(name);
        return it == options_.end() ? fallback : std::atoi(it->second.c_str());
    }
    std::vector<int> Ints(const std::string& name, std::vector<int> fallback) const {
        const auto it = options_.find(name);
        if (it == options_.end()) return fallback;
        std::vector<int> values;
        std::stringstream list(it->second);
        for (std::string item; std::getline(list, item, ',');) values.push_back(std::atoi(item.c_str()));
        return values;
    }

private:
    std::vector<int> counts_;
    std::map<std::string, std::string> options_;
};

// A real display when there is one, which is what a user waits for; offscreen otherwise. A desktop
// session's runtime folder, as every user has one, for this process and its children.
inline void UseDisplayOrOffscreen() {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        const std::string runtime = "/tmp/yjx-bench-runtime-" + std::to_string(getuid());
        mkdir(runtime.c_str(), 0700);  // one per user, kept for later runs
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
}

}  // namespace yjx::bench
