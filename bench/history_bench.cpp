// History actions on a History.dat of 100,000 records, each against the sqlite3 shell making the
// same change to a copy of the same file, in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>

#include "app/main_window.h"
#include "bench/bench_summary.h"
#include "bench/history_file.h"
#include "platform/text/codec.h"
#include "platform/ui/controls.h"
#include "support/scripted_dialogs.h"

extern char** environ;

namespace {

using yjx::bench::Record;
constexpr int kRecords = 100000;

QString templateFile;

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A fresh copy of the 100,000-record file as History.dat in its own folder, made current.
class FreshCopy {
public:
    FreshCopy() {
        QFile::copy(templateFile, dir_.filePath(QStringLiteral("History.dat")));
        QDir::setCurrent(dir_.path());
    }
    std::string Path() const { return dir_.filePath(QStringLiteral("History.dat")).toStdString(); }

private:
    QTemporaryDir dir_;
};

// The program's window on a fresh copy, started as the program starts (not timed).
struct Program {
    FreshCopy copy;
    yjx::test::ScriptedDialogs dialogs;
    std::unique_ptr<yjx::MainWindow> window;
    Program() {
        window = std::make_unique<yjx::MainWindow>(dialogs, yjx::TrackingSettings{"127.0.0.1:9", "", {}});
        window->OnCreated();
        window->History().SetClock([] { return yjx::LocalTime{2013, 6, 9, 6, 9, 37}; });
    }
};

double Shell(const std::string& path, const std::string& sql) {
    const char* argv[] = {"sqlite3", path.c_str(), sql.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    if (posix_spawnp(&pid, "sqlite3", &actions, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = Seconds(start);
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

template <typename Action>
void Measure(benchmark::State& state, const char* name, Action action) {
    for (auto _ : state) {
        state.PauseTiming();
        Program program;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        action(program);
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        Record(name, seconds);
    }
}

void ShellMeasure(benchmark::State& state, const char* name, const std::string& sql) {
    for (auto _ : state) {
        state.PauseTiming();
        FreshCopy copy;
        state.ResumeTiming();
        const double seconds = Shell(copy.Path(), sql);
        if (seconds < 0) {
            state.SkipWithError("the sqlite3 shell failed");
            return;
        }
        state.SetIterationTime(seconds);
        Record(name, seconds);
    }
}

void SelectRow(yjx::MainWindow& window, int row) {
    window.选择夹1->setCurrentIndex(1);
    window.历史记录页->超级列表框2->SetSelectedRow(row);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir root;
    templateFile = root.filePath(QStringLiteral("template.dat"));
    yjx::bench::FillHistory(templateFile.toStdString(), kRecords);

    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());

    const auto add = [](const char* name, auto fn) {
        benchmark::RegisterBenchmark(name, fn)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(9);
    };
    const int middle = kRecords / 2;
    add("Save/program", [](benchmark::State& s) {
        Measure(s, "save one: program", [](Program& p) {
            p.dialogs.answers = {yjx::Answer::Yes};
            p.dialogs.inputs = {yjx::Gbk("新的包裹")};
            p.window->History().OfferToSaveQuery({yjx::Gbk("EMS快递"), "ems", "EA999999999CN"});
        });
    });
    add("Save/shell", [](benchmark::State& s) {
        ShellMeasure(
            s, "save one: sqlite3 shell",
            "INSERT INTO records VALUES((SELECT count(*) + 1 FROM records), '新的包裹', 'EMS快递', 'ems', "
            "'EA999999999CN', '2013年6月9日6时9分37秒')");
    });
    add("DeleteMiddle/program", [=](benchmark::State& s) {
        Measure(s, "delete the middle one: program", [=](Program& p) {
            SelectRow(*p.window, middle - 1);
            p.dialogs.answers = {yjx::Answer::Yes};
            p.window->历史记录页->DeleteHistoryRecord();
        });
    });
    add("DeleteMiddle/shell", [=](benchmark::State& s) {
        ShellMeasure(s, "delete the middle one: sqlite3 shell",
                     "BEGIN; DELETE FROM records WHERE id = " + std::to_string(middle) +
                         "; UPDATE records SET id = id - 1 WHERE id > " + std::to_string(middle) +
                         "; COMMIT;");
    });
    add("DeleteAll/program", [](benchmark::State& s) {
        Measure(s, "delete all: program", [](Program& p) {
            SelectRow(*p.window, 0);
            p.dialogs.answers = {yjx::Answer::Yes};
            p.window->历史记录页->DeleteAllHistory();
        });
    });
    add("DeleteAll/shell",
        [](benchmark::State& s) { ShellMeasure(s, "delete all: sqlite3 shell", "DELETE FROM records"); });
    add("LookUpLastRow/program", [](benchmark::State& s) {
        Measure(s, "look up the last row: program", [](Program& p) {
            // The double-click's search for the row's record, without the network part.
            SelectRow(*p.window, kRecords - 1);
            const double number = static_cast<double>(
                std::atoll(p.window->历史记录页->超级列表框2->CellText(kRecords - 1, 0).c_str()));
            yjx::RecordDatabase& db = p.window->History().Database();
            db.GoTo(1);
            if (!db.Find([&] { return std::abs(db.ReadNumber(1) - number) <= 1e-7; })) std::abort();
            benchmark::DoNotOptimize(db.ReadText("快递单号"));
        });
    });
    add("LookUpLastRow/shell", [](benchmark::State& s) {
        ShellMeasure(
            s, "look up the last row: sqlite3 shell",
            "SELECT 公司代码, 快递单号 FROM records WHERE id = " + std::to_string(kRecords) + " LIMIT 1");
    });
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nmedians, %d records\n", kRecords);
    for (const char* action : {"save one", "delete the middle one", "delete all", "look up the last row"}) {
        yjx::bench::PrintRow(std::string(action) + ": program", "ms", 1e3,
                             std::string(action) + ": sqlite3 shell");
        yjx::bench::PrintRow(std::string(action) + ": sqlite3 shell", "ms", 1e3);
    }
    return 0;
}
