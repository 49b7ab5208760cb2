// Saved parcels' states: shown in the history list, kept from every query that finds a parcel, and
// refreshed all at once, against the real window, real files and the loopback fake service.
#include <QApplication>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <algorithm>

#include "platform/text/gbk.h"
#include "support/log_capture.h"
#include "support/window_fixture.h"

namespace yjx {
namespace {

using test::FakeReply;
using test::QuerySql;

// The moment the tests' checks happen at: 2024-05-03 09:30:00 UTC.
constexpr qint64 kNow = 1714728600;

// A classic answer whose one step says this.
FakeReply Step(const char16_t* description) {
    return FakeReply::Body("2024-05-02 18:00:00  " +
                           gbk::Encode(QString::fromUtf16(description)).toStdString());
}

class RefreshTest : public test::WindowFixture {
protected:
    void SetUp() override {
        test::MakeHistoryFile("History.dat");
        service.SetDefault(Step(u"快件已到达【上海转运中心】"));
    }

    std::unique_ptr<MainWindow> StartNow() {
        auto window = Start();
        window->historyPage->SetClock([] { return LocalTime{2024, 5, 3, 17, 30, 0}; });
        window->historyPage->SetCheckClock([] { return kNow; });
        window->tabs->setCurrentIndex(1);
        // F5 is the list's own key: it reaches the list when the window is the active one.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return window;
    }

    // A state as another run of the program left it, checked `minutesAgo` before now.
    void KeptState(const char* code, const char* number, const char* state, int minutesAgo) {
        RunSql(
            "CREATE TABLE IF NOT EXISTS states(\"公司代码\" TEXT NOT NULL, \"快递单号\" TEXT NOT NULL, "
            "\"状态\" TEXT NOT NULL, \"最新时间\" TEXT, \"最新进度\" TEXT, \"检查时间\" INTEGER NOT NULL, "
            "PRIMARY KEY(\"公司代码\", \"快递单号\"))");
        RunSql(std::string("INSERT INTO states VALUES('") + code + "','" + number + "','" + state +
               "','2024-05-01 08:00:00','earlier'," + std::to_string(kNow - minutesAgo * 60) + ")");
    }

    void RunSql(const std::string& sql) { test::RunSql(cwd.Path("History.dat"), sql); }
    std::string Query(const std::string& sql) { return QuerySql(cwd.Path("History.dat"), sql); }

    static QString Cell(MainWindow& window, int row, HistoryModel::Column column,
                        int role = Qt::DisplayRole) {
        const QAbstractItemModel* model = window.historyPage->historyList->model();
        return model->index(row, static_cast<int>(column)).data(role).toString();
    }
    static std::vector<std::string> States(MainWindow& window) {
        std::vector<std::string> states;
        for (int row = 0; row < window.historyPage->historyList->RowCount(); ++row)
            states.push_back(Cell(window, row, HistoryModel::Column::State).toStdString());
        return states;
    }
    // What a user hovering over a cell sees as its tooltip, as plain text.
    static std::string TipOver(ReportList& list, int row, int column) {
        const QRect cell = list.visualRect(list.model()->index(row, column));
        QHelpEvent help(QEvent::ToolTip, cell.center(), list.viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(list.viewport(), &help);
        return QToolTip::isVisible()
                   ? QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText().toStdString()
                   : std::string();
    }
    static std::string Hint(MainWindow& window) {
        return window.historyPage->hintLabel->text().toStdString();
    }

    // Starts a refresh as F5 in the list does and waits for its summary.
    static ::testing::AssertionResult RefreshAndWait(MainWindow& window) {
        QSignalSpy finished(window.historyPage->parcelRefresh, &ParcelRefresh::finished);
        window.historyPage->historyList->setFocus();
        QTest::keyClick(window.historyPage->historyList, Qt::Key_F5);
        if (!window.historyPage->parcelRefresh->Running()) return ::testing::AssertionSuccess();
        if (finished.isEmpty() && !finished.wait(30000)) return ::testing::AssertionFailure() << "no end";
        return ::testing::AssertionSuccess();
    }

    // The numbers asked about, sorted: two queries out at once may arrive in either order.
    std::vector<std::string> AskedNumbers() const {
        std::vector<std::string> numbers;
        for (const std::string& head : service.Requests()) {
            const auto from = head.find("&nu=") + 4;
            numbers.push_back(head.substr(from, head.find('&', from) - from));
        }
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }
};

TEST_F(RefreshTest, EveryQueryThatFindsASavedParcelKeepsItsStateForEachRecordOfIt) {
    AddRecord(1, "一", "EMS快递", "ems", "EA111111111CN");
    AddRecord(2, "二", "顺丰快递", "shunfeng", "222222222222");
    AddRecord(3, "一again", "EMS快递", "ems", "EA111111111CN");
    service.AnswerWhere("nu=EA111111111CN&", Step(u"已签收,签收人:本人,派件员:张三"));
    auto window = StartNow();
    EXPECT_EQ(States(*window), (std::vector<std::string>{"", "", ""}));
    // A file where nothing was ever checked stays as it was: the table comes with the first state.
    EXPECT_EQ(Query("SELECT count(*) FROM sqlite_master WHERE name = 'states'"), "0");

    // A number nobody kept changes nothing in the file.
    window->tabs->setCurrentIndex(0);
    SelectCompany(*window, "EMS快递");
    window->queryPage->numberEdit->setText(QStringLiteral("EA999999999CN"));
    dialogs.answers = {Answer::No};
    ASSERT_TRUE(PressQuery(*window));
    EXPECT_EQ(Query("SELECT count(*) FROM sqlite_master WHERE name = 'states'"), "0");

    // A press, which offers nothing for a kept number; both records of the number show its state.
    window->queryPage->numberEdit->setText(QStringLiteral("EA111111111CN"));
    ASSERT_TRUE(PressQuery(*window));
    EXPECT_EQ(States(*window), (std::vector<std::string>{"已签收", "", "已签收"}));
    const std::string stateTip =
        "状态：已签收\n最新进度：2024-05-02 18:00:00 已签收,签收人:本人,派件员:张三\n检查时间：" +
        FormatQueryTime(LocalTimeOf(kNow)).toStdString();
    EXPECT_EQ(Cell(*window, 0, HistoryModel::Column::Id, Qt::ToolTipRole).toStdString(), stateTip);
    // Hovering over any cell of the row shows it below the cell's own text.
    window->tabs->setCurrentIndex(1);
    EXPECT_EQ(TipOver(*window->historyPage->historyList, 0, 1), "一\n" + stateTip);
    const QAbstractItemModel* model = window->historyPage->historyList->model();
    EXPECT_FALSE(model->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_TRUE(Cell(*window, 1, HistoryModel::Column::Id, Qt::ToolTipRole).isEmpty());
    // The five columns as they were, the state in a sixth after the query time.
    EXPECT_EQ(model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("状态"));
    EXPECT_EQ(Cell(*window, 0, HistoryModel::Column::QueryTime).toStdString(), "2013年6月9日");

    // A double-click's answer counts as well.
    window->tabs->setCurrentIndex(1);
    window->historyPage->historyList->selectRow(1);
    ASSERT_TRUE(RequerySelected(*window));
    EXPECT_EQ(States(*window), (std::vector<std::string>{"已签收", "运输中", "已签收"}));
    EXPECT_EQ(Query("SELECT group_concat(状态 || '@' || 检查时间, ',') FROM states"),
              std::string("已签收@") + std::to_string(kNow) + ",运输中@" + std::to_string(kNow));
    // A kept number saved just now gets its state with the save.
    window->tabs->setCurrentIndex(0);
    window->queryPage->numberEdit->setText(QStringLiteral("EA444444444CN"));
    dialogs.answers = {Answer::Yes};
    dialogs.inputs = {QStringLiteral("新的")};
    ASSERT_TRUE(PressQuery(*window));
    EXPECT_EQ(States(*window).back(), "运输中");
}

TEST_F(RefreshTest, RefreshingAsksAboutTheUnsettledParcelsNotCheckedLatelyTwoAtATime) {
    AddRecord(1, "签收", "EMS快递", "ems", "EA000000001CN");
    AddRecord(2, "在途", "EMS快递", "ems", "EA000000002CN");
    AddRecord(3, "失败", "EMS快递", "ems", "EA000000003CN");
    AddRecord(4, "已签收的", "EMS快递", "ems", "EA000000004CN");
    AddRecord(5, "刚查过", "EMS快递", "ems", "EA000000005CN");
    AddRecord(6, "半小时前", "EMS快递", "ems", "EA000000006CN");
    AddRecord(7, "同一件", "EMS快递", "ems", "EA000000001CN");
    AddRecord(8, "退签的", "EMS快递", "ems", "EA000000008CN");
    AddRecord(9, "太短", "EMS快递", "ems", "12345");
    KeptState("ems", "EA000000004CN", "已签收", 600);
    KeptState("ems", "EA000000005CN", "运输中", 29);
    KeptState("ems", "EA000000006CN", "运输中", 31);
    KeptState("ems", "EA000000008CN", "退签", 600);
    KeptState("ems", "EA000000003CN", "已揽收", 600);
    service.AnswerWhere("nu=EA000000001CN&", Step(u"已签收,签收人:本人"));
    service.AnswerWhere("nu=EA000000003CN&", FakeReply::Body("busy", 503));
    service.AnswerWhere("nu=EA000000006CN&", Step(u"快递员正在派件"));
    auto window = StartNow();
    test::LogCapture log("youjixing.tracking");

    // Never more than two queries out: each answer lets one more go.
    std::vector<std::string> progress;
    bool atMostTwo = true;
    QObject::connect(window->historyPage->parcelRefresh, &ParcelRefresh::checked, window.get(), [&] {
        const auto answered = window->historyPage->parcelRefresh->Answered();
        atMostTwo = atMostTwo && service.Requests().size() <= static_cast<std::size_t>(answered) + 2;
        progress.push_back(Hint(*window));
    });
    ASSERT_TRUE(RefreshAndWait(*window));
    EXPECT_TRUE(atMostTwo);
    EXPECT_EQ(AskedNumbers(),
              (std::vector<std::string>{"EA000000001CN", "EA000000002CN", "EA000000003CN", "EA000000006CN"}));
    EXPECT_EQ(progress,
              (std::vector<std::string>{"正在刷新 1/4…", "正在刷新 2/4…", "正在刷新 3/4…", "正在刷新 4/4…"}));
    EXPECT_EQ(Hint(*window), "刷新完成：1 件已签收，1 件失败");
    // The failure keeps the state it had; its reason is in the log.
    EXPECT_EQ(States(*window), (std::vector<std::string>{"已签收", "运输中", "已揽收", "已签收", "运输中",
                                                         "派件中", "已签收", "退签", ""}));
    EXPECT_EQ(log.Messages().size(), 1);
    EXPECT_TRUE(log.Messages().value(0).contains(QStringLiteral("HTTP 503")))
        << log.Messages().value(0).toStdString();

    // At once again: only the failed one is asked about again.
    ASSERT_TRUE(RefreshAndWait(*window));
    EXPECT_EQ(service.Requests().size(), 5u);
    EXPECT_EQ(Hint(*window), "刷新完成：0 件已签收，1 件失败");
    // The next action clears the summary.
    window->historyPage->historyList->selectRow(0);
    dialogs.answers = {Answer::No};
    window->historyPage->DeleteHistoryRecord();
    EXPECT_EQ(Hint(*window), "双击记录可进行查询,右击弹出菜单");
}

TEST_F(RefreshTest, TheMenuOffersRefreshingBelowTheTwoDeletions) {
    AddRecord(1, "一", "EMS快递", "ems", "EA111111111CN");
    auto window = StartNow();
    const QList<QAction*> items = window->historyPage->historyMenu->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QStringLiteral("删除该记录"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("全部删除"));
    EXPECT_EQ(items[2]->text(), QStringLiteral("全部刷新"));
    EXPECT_EQ(items[2]->shortcut(), QKeySequence(Qt::Key_F5));
    QSignalSpy finished(window->historyPage->parcelRefresh, &ParcelRefresh::finished);
    items[2]->trigger();
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(Hint(*window), "刷新完成：0 件已签收，0 件失败");
    EXPECT_EQ(States(*window), std::vector<std::string>{"运输中"});
    // Checked just now: nothing to ask.
    items[2]->trigger();
    EXPECT_FALSE(window->historyPage->parcelRefresh->Running());
    EXPECT_EQ(Hint(*window), "无需刷新：各单号已签收或在30分钟内查询过");
    EXPECT_EQ(service.Requests().size(), 1u);
}

// Four parcels: the first is answered, the others never are.
class StoppingTest : public RefreshTest {
protected:
    void SetUp() override {
        RefreshTest::SetUp();
        for (int i = 1; i <= 4; ++i)
            AddRecord(i, "件", "EMS快递", "ems",
                      QStringLiteral("EA00000000%1CN").arg(i).toStdString().c_str());
        service.SetDefault(FakeReply::Never());
        service.AnswerWhere("nu=EA000000001CN&", Step(u"已签收"));
    }

    // Starts the refresh and waits for the first parcel's answer.
    std::unique_ptr<MainWindow> FirstAnswered() {
        auto window = StartNow();
        QSignalSpy checked(window->historyPage->parcelRefresh, &ParcelRefresh::checked);
        window->historyPage->RefreshAll();
        EXPECT_TRUE(checked.wait(30000));
        EXPECT_TRUE(service.WaitForRequests(3, 30000));
        return window;
    }
};

TEST_F(StoppingTest, ChoosingRefreshAgainStopsItAtOnce) {
    auto window = FirstAnswered();
    window->historyPage->refreshAction->trigger();
    EXPECT_FALSE(window->historyPage->parcelRefresh->Running());
    EXPECT_EQ(Hint(*window), "刷新已停止（1/4）：1 件已签收，0 件失败");
    // Both queries still out are dropped on the wire; nothing more is asked.
    EXPECT_TRUE(service.WaitForClosedByClient(2, 30000));
    EXPECT_EQ(service.Requests().size(), 3u);
    EXPECT_EQ(States(*window), (std::vector<std::string>{"已签收", "", "", ""}));
}

TEST_F(StoppingTest, ClosingTheWindowStopsTheRefreshKeepingWhatCame) {
    auto window = FirstAnswered();
    window->close();
    EXPECT_FALSE(window->historyPage->parcelRefresh->Running());
    EXPECT_TRUE(service.WaitForClosedByClient(2, 30000));
    window.reset();
    EXPECT_EQ(Query("SELECT group_concat(快递单号 || ':' || 状态) FROM states"), "EA000000001CN:已签收");
    EXPECT_EQ(Query("SELECT count(*) FROM records"), "4");
    EXPECT_EQ(service.Requests().size(), 3u);
}

TEST_F(RefreshTest, AReadOnlyFileShowsItsStatesAndKeepsNewOnesForTheRunSayingSoOnce) {
    AddRecord(1, "一", "EMS快递", "ems", "EA111111111CN");
    AddRecord(2, "二", "EMS快递", "ems", "EA222222222CN");
    KeptState("ems", "EA111111111CN", "派件中", 600);
    service.AnswerWhere("nu=EA222222222CN&", Step(u"已签收"));
    const std::string before = Query("SELECT group_concat(快递单号 || ':' || 状态) FROM states");
    std::unique_ptr<MainWindow> window;
    ASSERT_TRUE(test::OpenedReadOnly(cwd.Path("History.dat"), [&] {
        window = StartNow();
        EXPECT_EQ(States(*window), (std::vector<std::string>{"派件中", ""}));
        ASSERT_TRUE(RefreshAndWait(*window));
        EXPECT_EQ(States(*window), (std::vector<std::string>{"运输中", "已签收"}));
        EXPECT_EQ(Hint(*window), "刷新完成：1 件已签收，0 件失败；状态未能保存");
        // Kept for the run: checked just now, so not asked again; said once.
        window->historyPage->SetCheckClock([] { return kNow + 31 * 60; });
        ASSERT_TRUE(RefreshAndWait(*window));
        EXPECT_EQ(Hint(*window), "刷新完成：0 件已签收，0 件失败");
        EXPECT_EQ(AskedNumbers(),
                  (std::vector<std::string>{"EA111111111CN", "EA111111111CN", "EA222222222CN"}));
    }));
    EXPECT_EQ(Query("SELECT group_concat(快递单号 || ':' || 状态) FROM states"), before);
}

}  // namespace
}  // namespace yjx
