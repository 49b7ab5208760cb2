// One run of the program for the query benchmark, started as the program starts (History.dat beside
// it, libcurl not yet loaded), asking HOST: the query button is pressed QUERIES times, each timed
// from the press to the results list having been painted. The first press is the first query of the
// run. The offer to save the number is answered No, so every press finds the same history.
//
//   query_child HOST QUERIES LINES
// prints per press: "query <i> <to rows shown> <to the save question> <to painted>", in ns from the press.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/startup.h"
#include "bench/paint_watch.h"
#include "platform/widgets/font_warmup.h"
#include "support/scripted_dialogs.h"
#include "ui/main_window.h"

namespace {

using yjx::bench::NowNs;
using yjx::bench::PaintWatch;

constexpr char kKey[] = "0123456789ABCDEF0123456789ABCDEF";
// Not in any benchmark history, so the "already saved?" search reads every record.
constexpr char kNumber[] = "EA999999999CN";

bool RunQueries(yjx::MainWindow& window, yjx::test::ScriptedDialogs& dialogs, PaintWatch& watch,
                long long& askedNs, int queries, int lines) {
    if (watch.WaitPainted() == 0) {
        std::fprintf(stderr, "the window was never painted\n");
        return false;
    }
    yjx::QueryPage& page = *window.queryPage;
    page.companySelector->setCurrentIndex(0);
    page.numberEdit->setText(QString::fromLatin1(kNumber));
    for (int i = 0; i < queries; ++i) {
        PaintWatch::Settle(100);  // a user's press comes a while after what the window showed last
        watch.Reset();
        dialogs.shown.clear();
        dialogs.answers = {yjx::Answer::No};
        askedNs = 0;
        const long long press = NowNs();
        page.queryButton->click();
        const long long painted = watch.WaitPainted();
        const bool asked =
            !dialogs.shown.empty() && dialogs.shown.back().text == QStringLiteral("是否保存该单号记录");
        if (painted == 0 || !asked || page.resultList->RowCount() != lines) {
            std::fprintf(
                stderr, "query %d: %s, %d rows\n", i,
                dialogs.shown.empty() ? "nothing asked" : dialogs.shown.back().text.toUtf8().constData(),
                page.resultList->RowCount());
            return false;
        }
        std::printf("query %d %lld %lld %lld\n", i, watch.ChangedNs() - press, askedNs - press,
                    painted - press);
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s HOST QUERIES LINES\n", argv[0]);
        return 2;
    }
    const std::string host = argv[1];
    const int queries = std::atoi(argv[2]);
    const int lines = std::atoi(argv[3]);

    yjx::FontWarmUp fonts;
    QApplication app(argc, argv);
    fonts.UseChineseFont(app);
    yjx::PrepareApplication(app);
    yjx::test::ScriptedDialogs dialogs;
    long long askedNs = 0;
    dialogs.whileShown = [&](const yjx::test::ShownDialog& shown) {
        if (!shown.input && shown.kind == yjx::MessageKind::Question) askedNs = NowNs();
    };
    PaintWatch* watch = nullptr;
    return yjx::RunProgram(
        app, dialogs,
        [&](yjx::MainWindow& window) {
            watch = new PaintWatch(*window.queryPage->resultList);
            watch->Reset(true);  // the window's first paint
            QTimer::singleShot(0, &window, [&] {
                const bool ok = RunQueries(window, dialogs, *watch, askedNs, queries, lines);
                std::fflush(stdout);
                std::_Exit(ok ? 0 : 1);  // the queries are what is measured, not the tear-down
            });
        },
        yjx::TrackingSettings{QString::fromStdString(host), QString::fromLatin1(kKey)});
}
