// The query path: reading and showing a long answer, a whole query against the loopback fake next to
// a bare libcurl GET of the same URL, and how long the window goes without handling events while an
// answer takes two seconds to come.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <memory>

#include "app/main_window.h"
#include "bench/bench_summary.h"
#include "platform/ui/controls.h"
#include "support/fake_tracking_service.h"
#include "support/scripted_dialogs.h"
#include "tracking/tracking_answer.h"
#include "tracking/tracking_service.h"

namespace {

using yjx::bench::Record;
using yjx::test::FakeReply;
using yjx::test::FakeTrackingService;

constexpr char kKey[] = "0123456789ABCDEF0123456789ABCDEF";

std::string Answer(int lines) {
    std::string body;
    for (int i = 1; i <= lines; ++i) {
        body += "2013-06-09 12:" + std::to_string(i % 60) + ":00  \xBF\xEC\xBC\xFE\xD2\xD1\xB5\xBD\xB4\xEF " +
                std::to_string(i) + "\r\n";  // 快件已到达 in GBK
    }
    return body;
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

yjx::TrackingSettings Settings(const std::string& host) {
    return {host, kKey, {}};
}

void BM_ParseAndShow10000Lines(benchmark::State& state) {
    yjx::test::ScriptedDialogs dialogs;
    yjx::MainWindow window(dialogs, Settings("127.0.0.1:9"));
    window.show();
    const std::string body = Answer(10000);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        yjx::TrackingResult result{yjx::TrackingResult::Outcome::Found, {}, {}};
        yjx::ParseTrackingAnswer(body, result.steps);
        window.快递查询页->ShowTrackingResult(result);
        QApplication::processEvents();  // the repaint that shows them
        Record("parse+show 10000 lines", Seconds(start));
    }
}

std::unique_ptr<FakeTrackingService> fake;

void BM_Query1000Lines(benchmark::State& state) {
    yjx::TrackingService service(Settings(fake->Host()));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const yjx::TrackingResult result = service.TrackingQuery("ems", "EA123456789CN");
        if (!result.Found() || result.steps.size() != 1000) {
            state.SkipWithError("query failed");
            return;
        }
        Record("query 1000 lines", Seconds(start));
    }
}

// The transfer alone, without reading the answer: where the time of a query goes.
void BM_FetchOnly1000Lines(benchmark::State& state) {
    yjx::TrackingService service(Settings(fake->Host()));
    const std::string url = service.QueryUrl("ems", "EA123456789CN");
    yjx::HttpClient http;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (http.FetchUrl(url).body.empty()) {
            state.SkipWithError("fetch failed");
            return;
        }
        Record("fetch only 1000 lines", Seconds(start));
    }
}

void BM_ParseOnly1000Lines(benchmark::State& state) {
    const std::string body = Answer(1000);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<yjx::TrackingStep> steps;
        yjx::ParseTrackingAnswer(body, steps);
        Record("parse only 1000 lines", Seconds(start));
    }
}

size_t Collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void BM_BareCurlGet1000Lines(benchmark::State& state) {
    yjx::TrackingService service(Settings(fake->Host()));
    const std::string url = service.QueryUrl("ems", "EA123456789CN");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        CURL* curl = curl_easy_init();
        std::string body;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        const CURLcode rc = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        if (rc != CURLE_OK || body.empty()) {
            state.SkipWithError("bare GET failed");
            return;
        }
        Record("bare libcurl GET 1000 lines", Seconds(start));
    }
}

void BM_LongestStallWhileWaiting2Seconds(benchmark::State& state) {
    FakeTrackingService slow;
    slow.SetDefault(FakeReply::Body(Answer(10), 200, 2000));
    yjx::TrackingService service(Settings(slow.Host()));
    for (auto _ : state) {
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.nsecsElapsed());
            sinceTick.restart();
        });
        ticker.start(5);
        sinceTick.start();
        const bool ok = service.TrackingQuery("ems", "EA123456789CN").Found();
        ticker.stop();
        if (!ok) {
            state.SkipWithError("slow query failed");
            return;
        }
        state.counters["longest_gap_ms"] = static_cast<double>(longest) / 1e6;
        Record("longest gap between 5 ms ticks", static_cast<double>(longest) / 1e9);
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    yjx::InstallChineseTranslations(app);
    fake = std::make_unique<FakeTrackingService>();
    fake->SetDefault(FakeReply::Body(Answer(1000)));

    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RegisterBenchmark("ParseAndShow/10000", BM_ParseAndShow10000Lines)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(5)
        ->Repetitions(5);
    benchmark::RegisterBenchmark("Query/1000", BM_Query1000Lines)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(20)
        ->Repetitions(5);
    benchmark::RegisterBenchmark("BareCurlGet/1000", BM_BareCurlGet1000Lines)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(20)
        ->Repetitions(5);
    benchmark::RegisterBenchmark("FetchOnly/1000", BM_FetchOnly1000Lines)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(20)
        ->Repetitions(5);
    benchmark::RegisterBenchmark("ParseOnly/1000", BM_ParseOnly1000Lines)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(20)
        ->Repetitions(5);
    benchmark::RegisterBenchmark("StallWhileWaiting/2s", BM_LongestStallWhileWaiting2Seconds)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(5);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nmedians\n");
    yjx::bench::PrintRow("parse+show 10000 lines", "ms", 1e3);
    yjx::bench::PrintRow("bare libcurl GET 1000 lines", "ms", 1e3);
    yjx::bench::PrintRow("query 1000 lines", "ms", 1e3, "bare libcurl GET 1000 lines");
    yjx::bench::PrintRow("fetch only 1000 lines", "ms", 1e3, "bare libcurl GET 1000 lines");
    yjx::bench::PrintRow("parse only 1000 lines", "ms", 1e3);
    yjx::bench::PrintRow("longest gap between 5 ms ticks", "ms", 1e3);
    fake.reset();
    return 0;
}
