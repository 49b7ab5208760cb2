// A query as a user sees it: from the press of the query button to the results list painted, in a
// run of the program started as the program starts (query_child), with History.dat holding each
// record count given (default 0 1000000) and answers of each line count (default 1000 and 20000, the
// latter near the 1 MiB answer cap) from a loopback fake of the service. The first query of each run,
// which loads libcurl, is its own figure. The baseline, in the same run and interleaved with it: the
// curl program fetching the same URL from the same fake (`curl -s -o /dev/null URL`, its start
// included), and for reference a libcurl GET in this process.
//
//   xvfb-run -a -s '-screen 0 1024x768x24' build/bench/query_bench [COUNT...] [--lines=1000,20000]
//       [--reps=7] [--queries=4]
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/answer_body.h"
#include "bench/bench_args.h"
#include "bench/bench_summary.h"
#include "bench/history_file.h"
#include "bench/process_run.h"
#include "support/fake_tracking_service.h"

namespace {

using yjx::bench::Record;
using yjx::test::FakeReply;
using yjx::test::FakeTrackingService;

struct Answer {
    int lines;
    std::unique_ptr<FakeTrackingService> fake;
    std::string url;  // as the program asked for it
};

std::string Lines(int lines) {
    return std::to_string(lines) + " lines";
}
std::string Records(int records) {
    return std::to_string(records) + " records";
}
std::string CurlName(int lines) {
    return "curl -s -o /dev/null, " + Lines(lines);
}
std::string LibcurlName(int lines) {
    return "libcurl GET in process, " + Lines(lines);
}
std::string ProgramName(const char* which, int lines, int records) {
    return std::string("program ") + which + " query, " + Lines(lines) + ", " + Records(records);
}

// One run of the program; false when it failed. Each press's figures are kept under `record`.
bool RunChild(const std::string& program, const Answer& answer, int queries, bool record, int records) {
    const yjx::bench::RunResult run = yjx::bench::Run(
        {program, answer.fake->Host(), std::to_string(queries), std::to_string(answer.lines)});
    if (!run.ok) return false;
    std::istringstream out(run.out);
    std::string word;
    int index = 0;
    long long rows = 0, asked = 0, painted = 0;
    int seen = 0;
    while (out >> word >> index >> rows >> asked >> painted) {
        if (word != "query") return false;
        ++seen;
        if (!record) continue;
        const char* which = index == 0 ? "first" : "later";
        const std::string name = ProgramName(which, answer.lines, records);
        Record(name, static_cast<double>(painted) / 1e9);
        Record(name + ": to rows in the list", static_cast<double>(rows) / 1e9);
        Record(name + ": to the save question", static_cast<double>(asked) / 1e9);
    }
    return seen == queries;
}

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

bool LibcurlGet(const std::string& url) {
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    return rc == CURLE_OK && status == 200;
}

// The URL the program asked the fake for, from the head of its last request.
std::string AskedUrl(const FakeTrackingService& fake) {
    const std::vector<std::string> requests = fake.Requests();
    if (requests.empty()) return {};
    std::istringstream head(requests.back());
    std::string method, target;
    head >> method >> target;
    return "http://" + fake.Host() + target;
}

}  // namespace

int main(int argc, char** argv) {
    yjx::bench::Args args(argc, argv, {0, 1000000});
    const std::vector<int> lineCounts = args.Ints("lines", {1000, 20000});
    const int reps = args.Int("reps", 7);
    const int queries = std::max(2, args.Int("queries", 4));
    yjx::bench::UseDisplayOrOffscreen();
    int appArgc = 1;
    QGuiApplication holder(appArgc, argv);  // keeps the display from resetting between runs
    curl_global_init(CURL_GLOBAL_DEFAULT);
    if (!yjx::bench::OnPath("curl")) {
        std::fprintf(stderr, "the curl program is needed for the baseline (apt-get install curl)\n");
        return 1;
    }

    // A folder per record count with its own copy of the child and of History.dat.
    QTemporaryDir root;
    std::map<int, std::string> programs;
    for (const int records : args.Counts()) {
        const QString folder = root.filePath(QString::number(records));
        QDir().mkpath(folder);
        QFile::copy(QStringLiteral(QUERY_CHILD), folder + QStringLiteral("/query_child"));
        yjx::bench::CopySynced(yjx::bench::CachedHistory(records),
                               (folder + QStringLiteral("/History.dat")).toStdString());
        programs[records] = (folder + QStringLiteral("/query_child")).toStdString();
    }
    std::vector<Answer> answers;
    for (const int lines : lineCounts) {
        Answer answer{lines, std::make_unique<FakeTrackingService>(), {}};
        answer.fake->SetDefault(FakeReply::Body(yjx::bench::AnswerBody(lines)));
        // One untimed run per history: files read from disk once, and the URL the program asks.
        for (const auto& [records, program] : programs) {
            if (!RunChild(program, answer, 1, false, records)) {
                std::fprintf(stderr, "the program's query failed (%s, %s)\n", Lines(lines).c_str(),
                             Records(records).c_str());
                return 1;
            }
        }
        answer.url = AskedUrl(*answer.fake);
        if (!yjx::bench::Run({"curl", "-s", "-o", "/dev/null", answer.url}).ok || !LibcurlGet(answer.url)) {
            std::fprintf(stderr, "curl could not fetch %s\n", answer.url.c_str());
            return 1;
        }
        answers.push_back(std::move(answer));
    }

    for (const Answer& answer : answers) {
        const Answer* a = &answer;
        for (const auto& [records, program] : programs) {
            const std::string* p = &program;
            const int r = records;
            benchmark::RegisterBenchmark(
                ("Query/program/" + std::to_string(a->lines) + "lines/" + std::to_string(r) + "records")
                    .c_str(),
                [=](benchmark::State& state) {
                    for (auto _ : state) {
                        const auto before = yjx::bench::Samples()[ProgramName("first", a->lines, r)].size();
                        if (!RunChild(*p, *a, queries, true, r)) {
                            state.SkipWithError("the program's query failed");
                            return;
                        }
                        state.SetIterationTime(
                            yjx::bench::Samples()[ProgramName("first", a->lines, r)][before]);
                    }
                })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(reps);
        }
        benchmark::RegisterBenchmark(
            ("Query/curl/" + std::to_string(a->lines) + "lines").c_str(),
            [=](benchmark::State& state) {
                for (auto _ : state) {
                    const auto run = yjx::bench::Run({"curl", "-s", "-o", "/dev/null", a->url});
                    if (!run.ok) {
                        state.SkipWithError("curl failed");
                        return;
                    }
                    state.SetIterationTime(run.seconds);
                    Record(CurlName(a->lines), run.seconds);
                }
            })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(queries)
            ->Repetitions(reps);
        benchmark::RegisterBenchmark(("Query/libcurl/" + std::to_string(a->lines) + "lines").c_str(),
                                     [=](benchmark::State& state) {
                                         for (auto _ : state) {
                                             const long long start = yjx::bench::NowNs();
                                             if (!LibcurlGet(a->url)) {
                                                 state.SkipWithError("libcurl GET failed");
                                                 return;
                                             }
                                             const double seconds =
                                                 static_cast<double>(yjx::bench::NowNs() - start) / 1e9;
                                             state.SetIterationTime(seconds);
                                             Record(LibcurlName(a->lines), seconds);
                                         }
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(queries)
            ->Repetitions(reps);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    yjx::bench::PrintTitle("press to painted list, platform " +
                           QGuiApplication::platformName().toStdString() + ", " + std::to_string(reps) +
                           " runs of " + std::to_string(queries) +
                           " presses each (the first press of a run is the first query)");
    for (const Answer& answer : answers) {
        const int lines = answer.lines;
        yjx::bench::PrintRow(CurlName(lines), "ms", 1e3);
        yjx::bench::PrintRow(LibcurlName(lines), "ms", 1e3, CurlName(lines));
        for (const auto& [records, program] : programs) {
            // A thousand lines as fast as curl alone; twenty thousand (no real answer is that long) within
            // two frames of the press, 33 ms, shown beside the figure.
            const double target = lines <= 1000 ? 1.0 : 0;
            for (const char* which : {"first", "later"})
                yjx::bench::PrintRow(ProgramName(which, lines, records), "ms", 1e3, CurlName(lines), target);
        }
    }
    yjx::bench::PrintTitle("where a press's time goes (each from the press), and against the in-process GET");
    for (const Answer& answer : answers) {
        for (const auto& [records, program] : programs) {
            for (const char* which : {"first", "later"}) {
                const std::string name = ProgramName(which, answer.lines, records);
                yjx::bench::PrintRow(name + ": to rows in the list", "ms", 1e3);
                yjx::bench::PrintRow(name + ": to the save question", "ms", 1e3);
                yjx::bench::PrintRow(name, "ms", 1e3, LibcurlName(answer.lines));
            }
        }
    }
    answers.clear();
    curl_global_cleanup();
    return 0;
}
