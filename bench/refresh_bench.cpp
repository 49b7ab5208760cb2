// "全部刷新" over a long history, as a user sees it: the real window on the display, History.dat with
// each record count given (default 10000) never checked, every parcel asked about the loopback fake
// of the classic service (a tenth delivered, a tenth failing, the rest on their way). While it runs,
// a frame is asked for every 16 ms and the gap between frames is measured: the longest gap is the
// longest the refresh held the window. The reference, in the same run and the same window: the same
// frames asked of the window doing nothing. Also: the whole refresh's time, and how many answers
// still come once the refresh is stopped halfway.
//
//   xvfb-run -a -s '-screen 0 1024x768x24' build/bench/refresh_bench [COUNT...] [--reps=3]
#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_args.h"
#include "bench/bench_summary.h"
#include "bench/history_file.h"
#include "bench/paint_watch.h"
#include "bench/process_run.h"
#include "platform/text/gbk.h"
#include "support/fake_tracking_service.h"
#include "support/scripted_dialogs.h"
#include "ui/main_window.h"

namespace {

using yjx::bench::NowNs;
using yjx::bench::PaintWatch;
using yjx::bench::Record;
using yjx::test::FakeReply;

constexpr int kFrameMs = 16;
constexpr double kLongestFrameMs = 100;

// The gaps between frames asked for every 16 ms while it runs, each frame repainting the list.
class FrameWatch {
public:
    explicit FrameWatch(QWidget& painted) : painted_(painted) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kFrameMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const long long now = NowNs();
            if (last_) gapsMs_.push_back(static_cast<double>(now - last_) / 1e6);
            last_ = now;
            painted_.update();
        });
        timer_.start();
    }
    double Longest() const { return gapsMs_.empty() ? 0 : *std::max_element(gapsMs_.begin(), gapsMs_.end()); }
    double Quantile(double share) const { return yjx::bench::Quantile(gapsMs_, share); }

private:
    QWidget& painted_;
    QTimer timer_;
    long long last_ = 0;
    std::vector<double> gapsMs_;
};

std::string Step(const char16_t* description) {
    return "2024-05-02 18:00:00  " + yjx::gbk::Encode(QString::fromUtf16(description)).toStdString();
}

struct Run {
    QTemporaryDir dir;
    yjx::test::FakeTrackingService service;
    yjx::test::ScriptedDialogs dialogs;
    std::unique_ptr<yjx::MainWindow> window;

    explicit Run(int records) {
        yjx::bench::CopySynced(yjx::bench::CachedHistory(records),
                               dir.filePath(QStringLiteral("History.dat")).toStdString());
        QDir::setCurrent(dir.path());
        // Ten lines each, as a parcel a few days on its way has; the numbers end in 1..9 and 0.
        std::string lines;
        for (int i = 0; i < 9; ++i) lines += Step(u"快件已到达【上海转运中心】") + "\r\n";
        service.SetDefault(FakeReply::Body(lines + Step(u"快件已发往【北京转运中心】")));
        service.AnswerWhere("7CN&", FakeReply::Body(lines + Step(u"已签收,签收人:本人")));
        service.AnswerWhere("3CN&", FakeReply::Body("busy", 503));
        window = std::make_unique<yjx::MainWindow>(
            dialogs, yjx::TrackingSettings{QString::fromStdString(service.Host()),
                                           QStringLiteral("7D2E9A41C3B85F06E1A4D9C27B6F3058")});
        window->OnCreated();
        window->show();
        window->tabs->setCurrentIndex(1);
        PaintWatch::Settle(200);
    }
    yjx::HistoryPage& Page() { return *window->historyPage; }
};

std::string Name(const char* what, int records) {
    return std::string(what) + ", " + std::to_string(records) + " records";
}

void MeasureWholeRefresh(int records) {
    Run run(records);
    {
        FrameWatch idle(*run.Page().historyList->viewport());
        PaintWatch::Settle(3000);
        Record(Name("longest frame, window idle", records), idle.Longest());
        Record(Name("99th percentile frame, window idle", records), idle.Quantile(0.99));
    }
    QSignalSpy finished(run.Page().parcelRefresh, &yjx::ParcelRefresh::finished);
    FrameWatch busy(*run.Page().historyList->viewport());
    const long long start = NowNs();
    run.Page().RefreshAll();
    if (!finished.wait(3600 * 1000)) {
        std::fprintf(stderr, "the refresh did not end\n");
        std::exit(1);
    }
    Record(Name("whole refresh", records), static_cast<double>(NowNs() - start) / 1e9);
    Record(Name("longest frame, refreshing", records), busy.Longest());
    Record(Name("99th percentile frame, refreshing", records), busy.Quantile(0.99));
    std::printf("  %s\n", run.Page().hintLabel->text().toStdString().c_str());
}

void MeasureStop(int records) {
    Run run(records);
    QSignalSpy checked(run.Page().parcelRefresh, &yjx::ParcelRefresh::checked);
    run.Page().RefreshAll();
    while (checked.size() < records / 2 && checked.wait(30000)) {
    }
    const long long start = NowNs();
    run.Page().RefreshAll();  // chosen again: stops
    Record(Name("stopping", records), static_cast<double>(NowNs() - start) / 1e9);
    const qsizetype stoppedAt = checked.size();
    PaintWatch::Settle(1000);
    Record(Name("answers taken after the stop", records), static_cast<double>(checked.size() - stoppedAt));
}

}  // namespace

int main(int argc, char** argv) {
    yjx::bench::Args args(argc, argv, {10000});
    const int reps = args.Int("reps", 3);
    yjx::bench::UseDisplayOrOffscreen();
    int appArgc = 1;
    QApplication app(appArgc, argv);
    // A tenth of the queries fail on purpose: a line for each would only slow the run.
    QLoggingCategory::setFilterRules(QStringLiteral("youjixing.*.warning=false"));
    for (const int records : args.Counts()) {
        for (int rep = 0; rep < reps; ++rep) {
            MeasureWholeRefresh(records);
            MeasureStop(records);
        }
    }
    for (const int records : args.Counts()) {
        yjx::bench::PrintTitle("全部刷新, " + std::to_string(records) + " records, platform " +
                               QGuiApplication::platformName().toStdString());
        for (const char* what : {"longest frame", "99th percentile frame"}) {
            const std::string idle = Name((std::string(what) + ", window idle").c_str(), records);
            yjx::bench::PrintRow(idle, "ms", 1);
            yjx::bench::PrintRow(Name((std::string(what) + ", refreshing").c_str(), records), "ms", 1, idle);
        }
        // The worst run, not the typical one, is what the target holds.
        const auto& runs = yjx::bench::Samples()[Name("longest frame, refreshing", records)];
        const double longest = runs.empty() ? 0 : *std::max_element(runs.begin(), runs.end());
        std::printf("longest frame while refreshing, worst of %zu runs: %.1f ms [target < %.0f ms: %s]\n",
                    runs.size(), longest, kLongestFrameMs, longest < kLongestFrameMs ? "met" : "NOT met");
        yjx::bench::PrintRow(Name("whole refresh", records), "s", 1);
        yjx::bench::PrintRow(Name("stopping", records), "ms", 1e3);
        yjx::bench::PrintRow(Name("answers taken after the stop", records), "", 1);
    }
    return 0;
}
