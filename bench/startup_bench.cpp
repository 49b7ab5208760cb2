// Time from process start to the window's first paint, for the program with History.dat holding
// each record count given on the command line (default 0 10000 100000 1000000), against a bare Qt
// program showing a window with one Chinese label in it, the floor for any window that shows text,
// their starts interleaved in the same run. The same bare window without the label is measured
// beside them.
//
// This process keeps a connection to the display for the whole run, as a desktop's other clients
// do: with none, Xvfb resets itself after every child's exit, and the next child waits for that.
// A few starts made before the connection is opened show what the reset would have added.
//
//   xvfb-run -a -s '-screen 0 1024x768x24' build/bench/startup_bench [COUNT...] [--reps=30]
//       [--unheld-reps=10]
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_args.h"
#include "bench/bench_summary.h"
#include "bench/history_file.h"
#include "bench/process_run.h"

namespace {

using yjx::bench::Median;

constexpr int kBare = -1;
constexpr int kLabel = -2;  // the bare window with one Chinese word in it

struct Config {
    std::string name;
    int records;  // or kBare, kLabel
    std::string program;
    std::vector<std::string> arguments = {};
};

std::map<std::string, std::vector<double>> peakRssKb;

// Runs the child once; false when it did not report a painted window.
bool StartOnce(const Config& config, const std::string& sampleName) {
    std::vector<std::string> command{config.program};
    command.insert(command.end(), config.arguments.begin(), config.arguments.end());
    const yjx::bench::RunResult run = yjx::bench::Run(command);
    long long shown = 0;
    long rss = 0;
    if (!run.ok || std::sscanf(run.out.c_str(), "shown %lld %ld", &shown, &rss) != 2) return false;
    yjx::bench::Record(sampleName, static_cast<double>(shown - run.startNs) / 1e9);
    peakRssKb[sampleName].push_back(static_cast<double>(rss));
    return true;
}

void BM_Startup(benchmark::State& state, const Config* config) {
    for (auto _ : state) {
        if (!StartOnce(*config, config->name)) {
            state.SkipWithError("the child did not show its window");
            return;
        }
        state.SetIterationTime(yjx::bench::Samples()[config->name].back());
        state.counters["peak_rss_MiB"] = peakRssKb[config->name].back() / 1024.0;
    }
}

// Each configuration gets a folder with its own copy of the child and, for the program, its own
// History.dat, which the child finds beside itself as the program does.
Config Prepare(QTemporaryDir& root, int records) {
    const std::string name = records == kBare    ? "bare"
                             : records == kLabel ? "bare + one Chinese label"
                                                 : "app/" + std::to_string(records);
    const QString folder = root.filePath(records == kBare    ? QStringLiteral("bare")
                                         : records == kLabel ? QStringLiteral("label")
                                                             : QString::number(records));
    QDir().mkpath(folder);
    const QString program = folder + QStringLiteral("/startup");
    QFile::copy(records < 0 ? QStringLiteral(STARTUP_BARE) : QStringLiteral(STARTUP_CHILD), program);
    if (records >= 0)
        yjx::bench::CopySynced(yjx::bench::CachedHistory(records),
                               (folder + QStringLiteral("/History.dat")).toStdString());
    if (records == kLabel) return {name, records, program.toStdString(), {"快递查询"}};
    return {name, records, program.toStdString()};
}

// Against the window with one Chinese label; at a million records the window is up within a second.
double Target(int records) {
    return records == 0 || records == 10000 ? 1.1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    yjx::bench::Args args(argc, argv, {0, 10000, 100000, 1000000});
    const int reps = args.Int("reps", 30);
    const int unheldReps = args.Int("unheld-reps", 10);
    yjx::bench::UseDisplayOrOffscreen();
    const bool realDisplay = std::getenv("DISPLAY") != nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr;

    QTemporaryDir root;
    // The label shows what drawing any Chinese text costs beyond the bare window: fontconfig's
    // configuration read, a font found and its glyphs drawn. No window with text starts faster.
    std::vector<Config> configs{Prepare(root, kBare), Prepare(root, kLabel)};
    for (const int records : args.Counts()) configs.push_back(Prepare(root, records));
    for (const Config& config : configs) {  // the first start of each reads everything from disk
        if (!StartOnce(config, "warm-up")) {
            std::fprintf(stderr, "%s did not show its window\n", config.program.c_str());
            return 1;
        }
    }

    // Before this process holds the display: every child is its only client.
    if (realDisplay) {
        for (int i = 0; i < unheldReps; ++i) {
            StartOnce(configs[0], "bare, display not held");
            if (configs.size() > 2) StartOnce(configs[2], configs[2].name + ", display not held");
        }
    }

    int appArgc = 1;
    QGuiApplication holder(appArgc, argv);  // the connection that stays open for the rest of the run

    for (const Config& config : configs) {
        benchmark::RegisterBenchmark(("Startup/" + config.name).c_str(), BM_Startup, &config)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(reps);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto rss = [](const std::string& name) { return Median(peakRssKb[name]) / 1024.0; };
    const double floor = Median(configs[1].name);
    const double bareRss = rss("bare");
    std::printf("\nstart-up to the first paint, platform %s%s, %d interleaved starts each, %s\n",
                qPrintable(QGuiApplication::platformName()),
                realDisplay ? " (display held open by this benchmark)" : "", reps,
                yjx::bench::LoadNote().c_str());
    std::printf("%-28s %10s %4s %13s %8s  %-18s %12s %14s\n", "", "median ms", "n", "middle half", "x label",
                "target", "peak RSS MiB", "RSS - bare MiB");
    for (const Config& config : configs) {
        const double t = Median(config.name);
        const double ratio = floor > 0 ? t / floor : 0;
        const double target = Target(config.records);
        char verdict[48] = "";
        if (target > 0)
            std::snprintf(verdict, sizeof verdict, "<= %.2fx %s", target,
                          ratio <= target ? "met" : "NOT met");
        if (config.records == 1000000)
            std::snprintf(verdict, sizeof verdict, "< 1 s %s", t < 1.0 ? "met" : "NOT met");
        char rssVerdict[40] = "";
        if (config.records == 1000000)
            std::snprintf(rssVerdict, sizeof rssVerdict, "[<= +32 MiB: %s]",
                          rss(config.name) - bareRss <= 32 ? "met" : "NOT met");
        const auto& samples = yjx::bench::Samples()[config.name];
        std::printf("%-28s %10.1f %4zu %6.1f-%-6.1f %8.2f  %-18s %12.1f %14.1f  %s\n", config.name.c_str(),
                    t * 1e3, samples.size(), yjx::bench::Quantile(samples, 0.25) * 1e3,
                    yjx::bench::Quantile(samples, 0.75) * 1e3, ratio, verdict, rss(config.name),
                    rss(config.name) - bareRss, rssVerdict);
    }
    if (realDisplay && unheldReps > 0) {
        std::printf("\nthe same starts before the display was held (Xvfb resets after each child):\n");
        for (const std::string& name :
             {std::string("bare"), configs.size() > 2 ? configs[2].name : std::string()}) {
            if (name.empty()) continue;
            const std::string unheld = name + ", display not held";
            std::printf("%-28s %10.1f %4zu   %+.1f ms against the held display\n", unheld.c_str(),
                        Median(unheld) * 1e3, yjx::bench::Samples()[unheld].size(),
                        (Median(unheld) - Median(name)) * 1e3);
        }
    }
    return 0;
}
