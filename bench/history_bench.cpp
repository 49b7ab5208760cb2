// Every history action on its worst record, through the real window's handlers, on History.dat files
// of each record count given (default 100000 1000000), each action on a fresh copy of the same file and
// timed until the list shows the outcome; against the sqlite3 shell making the same logical change to
// another fresh copy in the same run (its start included), the two interleaved.
//
//   xvfb-run -a -s '-screen 0 1024x768x24' build/bench/history_bench [COUNT...] [--reps=7]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "bench/answer_body.h"
#include "bench/bench_args.h"
#include "bench/bench_summary.h"
#include "bench/history_file.h"
#include "bench/paint_watch.h"
#include "bench/process_run.h"
#include "platform/store/fatal.h"
#include "platform/text/codec.h"
#include "platform/ui/controls.h"
#include "support/fake_tracking_service.h"
#include "support/scripted_dialogs.h"

namespace {

using yjx::bench::NowNs;
using yjx::bench::PaintWatch;
using yjx::bench::Record;

constexpr char kKey[] = "0123456789ABCDEF0123456789ABCDEF";
// Not in any benchmark history: the "already saved?" search reads every record.
constexpr char kNewNumber[] = "EA999999999CN";

std::unique_ptr<yjx::test::FakeTrackingService> service;

double Seconds(long long fromNs, long long toNs) {
    return static_cast<double>(toNs - fromNs) / 1e9;
}

// A durable copy of a History.dat in a folder of its own.
class FreshCopy {
public:
    explicit FreshCopy(const std::string& from) {
        if (!yjx::bench::CopySynced(from, Path())) std::abort();
    }
    std::string Folder() const { return dir_.path().toStdString(); }
    std::string Path() const { return dir_.filePath(QStringLiteral("History.dat")).toStdString(); }

private:
    QTemporaryDir dir_;
};

// The program's window on a fresh copy of `file` (or on `file` itself for an action that only reads
// it), started as the program starts and showing its history page, every paint done (not timed).
struct Program {
    std::unique_ptr<FreshCopy> copy;
    yjx::test::ScriptedDialogs dialogs;
    std::unique_ptr<yjx::MainWindow> window;
    std::unique_ptr<PaintWatch> historyList;
    std::unique_ptr<PaintWatch> queryList;
    int records;

    Program(const std::string& file, bool fresh, int records) : records(records) {
        if (fresh) copy = std::make_unique<FreshCopy>(file);
        QDir::setCurrent(fresh ? QString::fromStdString(copy->Folder())
                               : QFileInfo(QString::fromStdString(file)).absolutePath());
        window = std::make_unique<yjx::MainWindow>(dialogs, yjx::TrackingSettings{service->Host(), kKey, {}});
        window->OnCreated();
        window->History().SetClock([] { return yjx::LocalTime{2013, 6, 9, 6, 9, 37}; });
        window->show();
        window->选择夹1->setCurrentIndex(1);
        historyList = std::make_unique<PaintWatch>(*window->历史记录页->超级列表框2);
        queryList = std::make_unique<PaintWatch>(*window->快递查询页->超级列表框1);
        historyList->Reset(true);
        historyList->WaitPainted();
        PaintWatch::Settle();
    }
    ~Program() {
        historyList.reset();
        queryList.reset();
        window.reset();
    }

    void Select(int row) {
        window->历史记录页->超级列表框2->SetSelectedRow(row);
        PaintWatch::Settle();
    }
    int Rows() const { return window->历史记录页->超级列表框2->RowCount(); }
    bool LastMessageIs(const char* utf8) const {
        return !dialogs.shown.empty() && dialogs.shown.back().text == yjx::Gbk(utf8);
    }
    // Timed from now to the history list painted after its rows changed.
    template <typename Action>
    double UntilHistoryPainted(Action action) {
        historyList->Reset();
        const long long start = NowNs();
        action();
        const long long painted = historyList->WaitPainted();
        return painted == 0 ? -1 : Seconds(start, painted);
    }
};

// One program-side action: false when it did not do what it should have.
using ProgramAction = std::function<bool(Program&, const std::string& name)>;

struct Action {
    std::string name;
    ProgramAction program;
    std::vector<std::pair<std::string, std::string>> shell;  // (sample name, SQL)
    double target = 0;                                       // ratio at 1,000,000 records
    std::string targetBaseline;
    double underMs = 0;  // the most it may take, in ms
    // One that only reads runs on one durable copy for the whole run; writing a fresh copy of a
    // million records for each sample would only load the disk.
    bool changesFile = true;
};

std::string Name(const std::string& action, const char* side, int records) {
    return action + ": " + side + ", " + std::to_string(records);
}

std::vector<Action> Actions() {
    std::vector<Action> actions;
    actions.push_back({"delete the first record",
                       [](Program& p, const std::string& name) {
                           p.Select(0);
                           p.dialogs.answers = {yjx::Answer::Yes};
                           const double s =
                               p.UntilHistoryPainted([&] { p.window->历史记录页->DeleteHistoryRecord(); });
                           if (s < 0 || !p.LastMessageIs("删除成功!") || p.Rows() != p.records - 1)
                               return false;
                           Record(name, s);
                           return true;
                       },
                       {{"shell",
                         "BEGIN; DELETE FROM records WHERE rowid = (SELECT min(rowid) FROM records); "
                         "UPDATE records SET id = id - 1; COMMIT;"}},
                       1.3,
                       "shell"});
    actions.push_back({"look up the last record (double-click)",
                       [](Program& p, const std::string& name) {
                           p.Select(p.records - 1);
                           // The handler's first turn of the event loop is its wait for the answer: the
                           // lookup of the record is done by then.
                           long long lookedUp = 0;
                           bool returned = false;
                           QTimer::singleShot(0, [&] {
                               if (!returned) lookedUp = NowNs();
                           });
                           p.queryList->Reset();
                           const long long start = NowNs();
                           p.window->历史记录页->RequeryFromHistory();
                           returned = true;
                           const long long painted = p.queryList->WaitPainted();
                           if (painted == 0 || p.window->快递查询页->超级列表框1->RowCount() != 10)
                               return false;
                           if (lookedUp == 0) {
                               // The handler waited without turning the event loop: only its whole
                               // time is known.
                               std::fprintf(stderr, "the re-query never turned the event loop\n");
                               lookedUp = painted;
                           }
                           Record(name, Seconds(start, lookedUp));
                           Record(name + ", the whole re-query of a 10-line answer", Seconds(start, painted));
                           return true;
                       },
                       {{"shell",
                         "SELECT 公司名称, 公司代码, 快递单号 FROM records WHERE rowid = (SELECT max(rowid) "
                         "FROM records)"}},
                       1.3,
                       "shell",
                       5,
                       false});
    actions.push_back(
        {"already saved? (a number not there)",
         [](Program& p, const std::string& name) {
             p.dialogs.answers = {yjx::Answer::No};
             const long long start = NowNs();
             p.window->History().OfferToSaveQuery({yjx::Gbk("EMS快递"), "ems", kNewNumber});
             const long long end = NowNs();
             if (!p.LastMessageIs("是否保存该单号记录")) return false;
             Record(name, Seconds(start, end));
             return true;
         },
         {{"shell", std::string("SELECT rowid FROM records WHERE 快递单号 = '") + kNewNumber + "' LIMIT 1"}},
         1.3,
         "shell",
         5,
         false});
    actions.push_back(
        {"save one",
         [](Program& p, const std::string& name) {
             p.dialogs.answers = {yjx::Answer::Yes};
             p.dialogs.inputs = {yjx::Gbk("新的包裹")};
             const double s = p.UntilHistoryPainted([&] {
                 p.window->History().OfferToSaveQuery({yjx::Gbk("EMS快递"), "ems", kNewNumber});
             });
             if (s < 0 || p.Rows() != p.records + 1) return false;
             Record(name, s);
             return true;
         },
         {{"shell", std::string("INSERT INTO records SELECT (SELECT count(*) + 1 FROM records), "
                                "'新的包裹', 'EMS快递', 'ems', '") +
                        kNewNumber +
                        "', '2013年6月9日6时9分37秒' WHERE NOT EXISTS (SELECT 1 FROM records "
                        "WHERE 快递单号 = '" +
                        kNewNumber + "')"}},
         0,
         {}});
    actions.push_back({"delete all",
                       [](Program& p, const std::string& name) {
                           p.dialogs.answers = {yjx::Answer::Yes};
                           const double s =
                               p.UntilHistoryPainted([&] { p.window->历史记录页->DeleteAllHistory(); });
                           if (s < 0 || !p.LastMessageIs("全部删除成功") || p.Rows() != 0) return false;
                           Record(name, s);
                           return true;
                       },
                       {{"shell", "DELETE FROM records"},
                        {"shell, secure_delete off", "PRAGMA secure_delete = OFF; DELETE FROM records"}},
                       1.2,
                       "shell"});
    return actions;
}

std::vector<std::unique_ptr<FreshCopy>> readOnlyCopies;

void RegisterAll(const std::vector<Action>& actions, int records, const std::string& cached, int reps) {
    readOnlyCopies.push_back(std::make_unique<FreshCopy>(cached));
    const std::string readOnly = readOnlyCopies.back()->Path();
    for (const Action& action : actions) {
        const Action* a = &action;
        const std::string file = a->changesFile ? cached : readOnly;
        const std::string programName = Name(a->name, "program", records);
        benchmark::RegisterBenchmark(
            ("History/" + programName).c_str(),
            [=](benchmark::State& state) {
                for (auto _ : state) {
                    Program program(file, a->changesFile, records);
                    if (!a->program(program, programName)) {
                        state.SkipWithError("the program did not do it");
                        return;
                    }
                    state.SetIterationTime(yjx::bench::Samples()[programName].back());
                }
            })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(reps);
        for (const auto& [side, sql] : a->shell) {
            const std::string shellName = Name(a->name, ("sqlite3 " + side).c_str(), records);
            const std::string statement = sql;
            benchmark::RegisterBenchmark(
                ("History/" + shellName).c_str(),
                [=](benchmark::State& state) {
                    for (auto _ : state) {
                        std::unique_ptr<FreshCopy> copy;
                        if (a->changesFile) copy = std::make_unique<FreshCopy>(file);
                        const auto run = yjx::bench::Run({"sqlite3", copy ? copy->Path() : file, statement});
                        if (!run.ok) {
                            state.SkipWithError("the sqlite3 shell failed");
                            return;
                        }
                        state.SetIterationTime(run.seconds);
                        Record(shellName, run.seconds);
                    }
                })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(reps);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    yjx::bench::Args args(argc, argv, {100000, 1000000});
    const int reps = args.Int("reps", 7);
    yjx::bench::UseDisplayOrOffscreen();
    int appArgc = 1;
    QApplication app(appArgc, argv);
    yjx::InstallChineseTranslations(app);
    yjx::SetFatalHandler([](const yjx::Text& message) {
        std::fprintf(stderr, "fatal: %s\n", yjx::GbkToUtf8(message).c_str());
        std::_Exit(3);
    });
    if (!yjx::bench::OnPath("sqlite3")) {
        std::fprintf(stderr, "the sqlite3 shell is needed for the baseline (apt-get install sqlite3)\n");
        return 1;
    }
    service = std::make_unique<yjx::test::FakeTrackingService>();
    service->SetDefault(yjx::test::FakeReply::Body(yjx::bench::AnswerBody(10)));
    // libcurl is loaded by the first query of a run; that belongs to the query's figures, not these.
    yjx::TrackingService(yjx::TrackingSettings{service->Host(), kKey, {}}).TrackingQuery("ems", kNewNumber);

    const std::vector<Action> actions = Actions();
    for (const int records : args.Counts())
        RegisterAll(actions, records, yjx::bench::CachedHistory(records), reps);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (const int records : args.Counts()) {
        yjx::bench::PrintTitle("history actions, " + std::to_string(records) + " records, platform " +
                               QGuiApplication::platformName().toStdString() +
                               ", each change on a fresh copy");
        for (const Action& action : actions) {
            const std::string program = Name(action.name, "program", records);
            for (const auto& [side, sql] : action.shell)
                yjx::bench::PrintRow(Name(action.name, ("sqlite3 " + side).c_str(), records), "ms", 1e3);
            for (const auto& [side, sql] : action.shell) {
                const bool targeted = records == 1000000 && side == action.targetBaseline;
                yjx::bench::PrintRow(program, "ms", 1e3,
                                     Name(action.name, ("sqlite3 " + side).c_str(), records),
                                     targeted ? action.target : 0);
            }
            if (action.underMs > 0 && !yjx::bench::Samples()[program].empty()) {
                const double ms = yjx::bench::Median(program) * 1e3;
                std::printf("%-64s %10s %-2s %4s %17s [target < %.0f ms: %s]\n", "", "", "", "", "",
                            action.underMs, ms < action.underMs ? "met" : "NOT met");
            }
            if (action.name.rfind("look up", 0) == 0)
                yjx::bench::PrintRow(program + ", the whole re-query of a 10-line answer", "ms", 1e3);
        }
    }
    readOnlyCopies.clear();
    service.reset();
    return 0;
}
