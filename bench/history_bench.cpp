// Every history action on its worst record, through the history repository and the history list's
// model shown in a table view as the history page shows it, on History.dat files of each record count
// given (default 100000 1000000), each action on a fresh copy of the same file and timed until the
// list shows the outcome; against the sqlite3 shell making the same logical change to another fresh
// copy in the same run (its start included), the two interleaved.
//
//   xvfb-run -a -s '-screen 0 1024x768x24' build/bench/history_bench [COUNT...] [--reps=7]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_args.h"
#include "bench/bench_summary.h"
#include "bench/history_file.h"
#include "bench/paint_watch.h"
#include "bench/process_run.h"
#include "history/history_repository.h"
#include "history/query_time.h"
#include "ui/history_model.h"

namespace {

using yjx::bench::NowNs;
using yjx::bench::PaintWatch;
using yjx::bench::Record;

// Not in any benchmark history: the "already saved?" search reads every record.
constexpr char kNewNumber[] = "EA999999999CN";
// Where each action's ratio to the shell is held, and the most any action may take at a million.
constexpr int kRatioRecords = 100000;
constexpr double kRatioTarget = 1.3;
constexpr int kLongRecords = 1000000;
constexpr double kLongestMs = 1000;

double Seconds(long long fromNs, long long toNs) {
    return static_cast<double>(toNs - fromNs) / 1e9;
}

// A durable copy of a History.dat in a folder of its own.
class FreshCopy {
public:
    explicit FreshCopy(const std::string& from) {
        if (!yjx::bench::CopySynced(from, Path())) std::abort();
    }
    std::string Path() const { return dir_.filePath(QStringLiteral("History.dat")).toStdString(); }

private:
    QTemporaryDir dir_;
};

// The history list on a fresh copy of `file` (or on `file` itself for an action that only reads
// it), opened as the program opens it and painted (not timed).
struct Program {
    std::unique_ptr<FreshCopy> copy;
    std::string path;
    yjx::HistoryRepository repository;
    yjx::HistoryModel model{repository};
    QTableView view;
    std::unique_ptr<PaintWatch> list;
    int records;

    Program(const std::string& file, bool fresh, bool open, int records) : records(records) {
        if (fresh) copy = std::make_unique<FreshCopy>(file);
        path = fresh ? copy->Path() : file;
        // As the history page sets up its list: rows of one fixed height, nothing measured per row.
        view.setModel(&model);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.verticalHeader()->hide();
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 4);
        view.resize(800, 500);
        if (open && !Open()) std::abort();
        view.show();
        list = std::make_unique<PaintWatch>(view);
        list->Reset(true);
        list->WaitPainted();
        PaintWatch::Settle();
    }

    // As the history page opens it: the list takes the keys the open's numbering read.
    bool Open() {
        auto keys = repository.Open(QString::fromStdString(path));
        if (!keys) return false;
        model.Show(std::move(*keys));
        return true;
    }
    int Rows() const { return model.rowCount(); }
    qint64 Key(int row) const { return model.KeyAt(row); }
    // Timed from now to the list painted after its rows changed; -1 when the action failed.
    template <typename Action>
    double UntilPainted(Action action) {
        list->Reset();
        const long long start = NowNs();
        if (!action()) return -1;
        const long long painted = list->WaitPainted();
        return painted == 0 ? -1 : Seconds(start, painted);
    }
    // A query of a number not kept yet, saved as the history page saves it.
    bool Save() {
        const QString number = QString::fromLatin1(kNewNumber);
        const auto held = repository.Contains(number);
        if (!held || *held) return false;
        const yjx::HistoryRecord record{0,
                                        QStringLiteral("新的包裹"),
                                        QStringLiteral("EMS快递"),
                                        QStringLiteral("ems"),
                                        number,
                                        yjx::FormatQueryTime({2013, 6, 9, 6, 9, 37})};
        const auto added = repository.Add(record);
        if (!added) return false;
        model.ShowAdded(*added);
        return true;
    }
};

// One program-side action: false when it did not do what it should have.
using ProgramAction = std::function<bool(Program&, const std::string& name)>;

struct Action {
    std::string name;
    ProgramAction program;
    std::vector<std::pair<std::string, std::string>> shell;  // (sample name, SQL)
    bool ratioTarget = true;                                 // held to kRatioTarget at kRatioRecords
    double underMs = 0;                                      // the most it may take at any count, in ms
    // One that only reads runs on one durable copy for the whole run; writing a fresh copy of a
    // million records for each sample would only load the disk.
    bool changesFile = true;
    bool opened = true;  // the history open before the clock starts
};

std::string Name(const std::string& action, const char* side, int records) {
    return action + ": " + side + ", " + std::to_string(records);
}

std::vector<Action> Actions() {
    std::vector<Action> actions;
    actions.push_back({"open and list",
                       [](Program& p, const std::string& name) {
                           const double s = p.UntilPainted([&] { return p.Open(); });
                           if (s < 0 || p.Rows() != p.records) return false;
                           Record(name, s);
                           return true;
                       },
                       {{"shell", "SELECT count(*) FROM records"}},
                       false,
                       0,
                       false,
                       false});
    actions.push_back({"delete the first record",
                       [](Program& p, const std::string& name) {
                           const double s = p.UntilPainted([&] {
                               // The record as the delete question names it, then the delete.
                               const auto record = p.repository.Read(p.Key(0), yjx::LockWait::Action);
                               if (!record || !p.repository.Remove(*record)) return false;
                               p.model.Refresh();
                               return true;
                           });
                           if (s < 0 || p.Rows() != p.records - 1) return false;
                           Record(name, s);
                           return true;
                       },
                       {{"shell",
                         "BEGIN; DELETE FROM records WHERE rowid = (SELECT min(rowid) FROM records); "
                         "UPDATE records SET id = id - 1; COMMIT;"}}});
    actions.push_back({"look up the last record (double-click)",
                       [](Program& p, const std::string& name) {
                           const long long start = NowNs();
                           const auto record = p.repository.Read(p.Key(p.records - 1), yjx::LockWait::Action);
                           const long long end = NowNs();
                           if (!record || record->number.isEmpty()) return false;
                           Record(name, Seconds(start, end));
                           return true;
                       },
                       {{"shell",
                         "SELECT 公司名称, 公司代码, 快递单号 FROM records WHERE rowid = (SELECT max(rowid) "
                         "FROM records)"}},
                       true,
                       5,
                       false});
    actions.push_back(
        {"already saved? (a number not there)",
         [](Program& p, const std::string& name) {
             const long long start = NowNs();
             const auto held = p.repository.Contains(QString::fromLatin1(kNewNumber));
             const long long end = NowNs();
             if (!held || *held) return false;
             Record(name, Seconds(start, end));
             return true;
         },
         {{"shell", std::string("SELECT rowid FROM records WHERE 快递单号 = '") + kNewNumber + "' LIMIT 1"}},
         true,
         0,
         false});
    actions.push_back(
        {"save one",
         [](Program& p, const std::string& name) {
             const double s = p.UntilPainted([&] { return p.Save(); });
             if (s < 0 || p.Rows() != p.records + 1) return false;
             Record(name, s);
             return true;
         },
         {{"shell", std::string("INSERT INTO records SELECT (SELECT count(*) + 1 FROM records), "
                                "'新的包裹', 'EMS快递', 'ems', '") +
                        kNewNumber +
                        "', '2013年6月9日6时9分37秒' WHERE NOT EXISTS (SELECT 1 FROM records "
                        "WHERE 快递单号 = '" +
                        kNewNumber + "')"}}});
    actions.push_back({"delete all",
                       [](Program& p, const std::string& name) {
                           const double s = p.UntilPainted([&] {
                               if (!p.repository.Clear()) return false;
                               p.model.Refresh();
                               return true;
                           });
                           if (s < 0 || p.Rows() != 0) return false;
                           Record(name, s);
                           return true;
                       },
                       {{"shell", "DELETE FROM records"},
                        {"shell, secure_delete off", "PRAGMA secure_delete = OFF; DELETE FROM records"}}});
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
                    Program program(file, a->changesFile, a->opened, records);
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

void PrintUnder(const std::string& name, double underMs) {
    if (yjx::bench::Samples()[name].empty()) return;
    const double ms = yjx::bench::Median(name) * 1e3;
    std::printf("%-64s %10s %-2s %4s %17s [target < %.0f ms: %s]\n", "", "", "", "", "", underMs,
                ms < underMs ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
    yjx::bench::Args args(argc, argv, {100000, 1000000});
    const int reps = args.Int("reps", 7);
    yjx::bench::UseDisplayOrOffscreen();
    int appArgc = 1;
    QApplication app(appArgc, argv);
    // A refused change is the benchmark failing, said once by the benchmark itself.
    QLoggingCategory::setFilterRules(QStringLiteral("youjixing.history.warning=false"));
    if (!yjx::bench::OnPath("sqlite3")) {
        std::fprintf(stderr, "the sqlite3 shell is needed for the baseline (apt-get install sqlite3)\n");
        return 1;
    }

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
                const bool targeted = action.ratioTarget && records == kRatioRecords && side == "shell";
                yjx::bench::PrintRow(program, "ms", 1e3,
                                     Name(action.name, ("sqlite3 " + side).c_str(), records),
                                     targeted ? kRatioTarget : 0);
            }
            if (action.underMs > 0) PrintUnder(program, action.underMs);
            if (records == kLongRecords) PrintUnder(program, kLongestMs);
        }
    }
    readOnlyCopies.clear();
    return 0;
}
