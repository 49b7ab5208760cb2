// Time from process start to the window shown, for the program with History.dat holding 0, 10,000
// and 100,000 records, and with an empty History.dat and a youjixing.ini beside it, against a bare
// Qt program showing an empty window, all in the same run.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/history_file.h"

extern char** environ;

namespace {

struct Sample {
    double seconds;
    long maxRssKb;
};
std::map<std::string, std::vector<Sample>> samples;

long long NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Runs the child once; false when it did not report a shown window.
bool StartOnce(const std::string& program, Sample& sample) {
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const long long start = NowNs();
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return false;
    }
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    long long shown = 0;
    long rss = 0;
    if (std::sscanf(text.c_str(), "shown %lld %ld", &shown, &rss) != 2) return false;
    sample = {static_cast<double>(shown - start) / 1e9, rss};
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A valid settings file naming another service: what reading one costs at start-up.
constexpr char kSettingsFile[] =
    "[tracking]\nprovider = kuaidi100\ncustomer = C0FFEE0123456789\nkey = kYpL0ng5ecretKey\n";

// Each configuration gets a folder with its own copy of the child and its own History.dat.
std::string PrepareFolder(QTemporaryDir& root, const std::string& name, int records, bool settings) {
    const QString folder = root.filePath(QString::fromStdString(name));
    QDir().mkpath(folder);
    const QString program = folder + QStringLiteral("/startup");
    QFile::copy(records < 0 ? QStringLiteral(STARTUP_BARE) : QStringLiteral(STARTUP_CHILD), program);
    if (records >= 0)
        yjx::bench::FillHistory((folder + QStringLiteral("/History.dat")).toStdString(), records);
    if (settings) {
        QFile file(folder + QStringLiteral("/youjixing.ini"));
        if (file.open(QIODevice::WriteOnly)) file.write(kSettingsFile);
    }
    return program.toStdString();
}

void BM_Startup(benchmark::State& state, std::string name, std::string program) {
    for (auto _ : state) {
        Sample sample{};
        if (!StartOnce(program, sample)) {
            state.SkipWithError("the child did not show its window");
            return;
        }
        state.SetIterationTime(sample.seconds);
        state.counters["peak_rss_MiB"] = static_cast<double>(sample.maxRssKb) / 1024.0;
        samples[name].push_back(sample);
    }
}

template <typename T, typename F>
double Median(const std::vector<T>& values, F field) {
    std::vector<double> v;
    for (const auto& x : values) v.push_back(field(x));
    std::sort(v.begin(), v.end());
    if (v.empty()) return 0;
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    // A real display when there is one (that is what a user waits for), offscreen otherwise.
    if (getenv("DISPLAY") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Repetitions of the kinds are shuffled together, so all of them see the same machine.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    QTemporaryDir root;
    const std::vector<std::pair<std::string, int>> configs = {
        {"bare", -1}, {"app/0", 0}, {"app/0+ini", 0}, {"app/10000", 10000}, {"app/100000", 100000}};
    for (const auto& [name, records] : configs) {
        const bool settings = name == "app/0+ini";
        const std::string program = PrepareFolder(
            root, name == "bare" ? "bare" : "app" + std::to_string(records) + (settings ? "ini" : ""),
            records, settings);
        benchmark::RegisterBenchmark(("Startup/" + name).c_str(), BM_Startup, name, program)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(15);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double bare = Median(samples["bare"], [](const Sample& s) { return s.seconds; });
    const double bareRss =
        Median(samples["bare"], [](const Sample& s) { return static_cast<double>(s.maxRssKb); });
    std::printf("\n%-12s %12s %10s %14s %16s\n", "start", "median ms", "x bare", "peak RSS MiB",
                "RSS - bare MiB");
    for (const auto& [name, records] : configs) {
        const double t = Median(samples[name], [](const Sample& s) { return s.seconds; });
        const double rss =
            Median(samples[name], [](const Sample& s) { return static_cast<double>(s.maxRssKb); });
        std::printf("%-12s %12.1f %10.2f %14.1f %16.1f\n", name.c_str(), t * 1e3, bare > 0 ? t / bare : 0,
                    rss / 1024.0, (rss - bareRss) / 1024.0);
    }
    return 0;
}
