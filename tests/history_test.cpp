// Keeping queries in History.dat and using them again: the real window, real files, the fake service.
#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolTip>
#include <filesystem>
#include <fstream>

#include "platform/text/gbk.h"
#include "platform/text/shown_text.h"
#include "platform/widgets/controls.h"
#include "support/log_capture.h"
#include "support/window_fixture.h"

namespace yjx {
namespace {

using test::FakeReply;
using test::QuerySql;

// Shared fixture for both suites: it gives every query a default reply from the fake service,
// starts the main window with a frozen clock, and wraps the steps a user takes. Each test fills
// dialogs.answers and dialogs.inputs before the step that asks, then reads what was asked back
// from dialogs.shown. The queued answers must therefore be in the order the window asks.
class HistoryTestBase : public test::WindowFixture {
protected:
    // Any query without a queued reply gets this body: a date, two blanks and the state encoded as
    // GBK. The expectations below see it split at the two blanks: as the result row
    // "2013-06-09|已签收", and as the last column of a history row saved after that query.
    void SetUp() override {
        service.SetDefault(FakeReply::Body("2013-06-09  " + gbk::Encode(u"已签收").toStdString()));
    }

    // The lambda captures the time by value and returns it on every call, so each save in a test
    // is stamped with the same moment. With the default, that moment is stored as
    // 2013年6月9日6时9分37秒.
    std::unique_ptr<MainWindow> StartAt(LocalTime time = {2013, 6, 9, 6, 9, 37}) {
        auto window = Start();
        window->historyPage->SetClock([time] { return time; });
        return window;
    }

    // A query of this company and number, as the user would press "查询".
    void Query(MainWindow& window, const char* company, const char* number) {
        // Any answers for the save offer that follows must be queued before this call, and the
        // press itself must report success through PressQuery.
        SelectCompany(window, company);
        window.queryPage->numberEdit->setText(QString::fromUtf8(number));
        EXPECT_TRUE(PressQuery(window));
    }

    // Reads one column of every record, joined by commas in rowid order: for example "1,2,3" for
    // the ids after ThreeRecords. The inner ORDER BY fixes the order group_concat sees. The field
    // name is pasted into the SQL as it stands, so it must be a column name of records.
    std::string Column(const char* field) {
        return QuerySql(cwd.Path("History.dat"), std::string("SELECT group_concat(") + field +
                                                     ", ',') FROM (SELECT " + field +
                                                     " FROM records ORDER BY rowid)");
    }

    // Fills a fresh History.dat with ids 1 to 3. Tests rely on row 1 of the list being the 顺丰快递
    // record with number 222222222222, and on the ids being consecutive.
    void ThreeRecords() {
        test::MakeHistoryFile("History.dat");
        AddRecord(1, "一", "EMS快递", "ems", "EA111111111CN");
        AddRecord(2, "二", "顺丰快递", "shunfeng", "222222222222");
        AddRecord(3, "三", "UPS", "ups", "1Z3333333333");
    }

    // Tab 1 is the history page and tab 0 the query page, as the tab checks below show. Switching
    // first makes the list visible before a row is picked.
    void Select(MainWindow& window, int row) {
        window.tabs->setCurrentIndex(1);
        window.historyPage->historyList->selectRow(row);
    }
};

// Tests through the window (saving, offering, re-querying, deleting and the menu), each against
// History.dat in the fixture's working directory.
class HistoryTest : public HistoryTestBase {};

TEST_F(HistoryTest, ANewNumberIsSavedAsTheLastRecordAndListed) {
    ThreeRecords();
    auto window = StartAt();
    // The dialogs are answered in order: Yes to the question, then this remark for the input box.
    // The third message needs no answer.
    dialogs.answers = {Answer::Yes};
    dialogs.inputs = {QStringLiteral("妈妈的包裹")};
    Query(*window, "中通快递", "ZT123456");

    // A save asks exactly three times: a Question, the remark input with an empty prompt, and an
    // Info naming company and number.
    ASSERT_EQ(dialogs.shown.size(), 3u);
    EXPECT_EQ((dialogs.shown[0].text).toStdString(), "是否保存该单号记录");
    EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Question);
    EXPECT_TRUE(dialogs.shown[1].input);
    EXPECT_EQ((dialogs.shown[1].text).toStdString(), "请输入该单号的备注名称");
    EXPECT_EQ(dialogs.shown[1].prompt, "");
    EXPECT_EQ((dialogs.shown[2].text).toStdString(), "保存中通快递ZT123456成功!");
    EXPECT_EQ(dialogs.shown[2].kind, MessageKind::Info);

    // The new record is the fourth row and takes id 4, one past the three present. The code
    // zhongtong comes from the chosen company, and the frozen clock supplies the time.
    EXPECT_EQ(QuerySql(cwd.Path("History.dat"),
                       "SELECT id || '|' || 备注名称 || '|' || 公司名称 || '|' || 公司代码 || '|' || "
                       "快递单号 || '|' || 查询时间 FROM records WHERE rowid = 4"),
              "4|妈妈的包裹|中通快递|zhongtong|ZT123456|2013年6月9日6时9分37秒");
    // List rows read id|remark|number|company|time|state, an order unlike the table's columns.
    // Records from ThreeRecords show an empty state because they were never queried.
    const auto rows = Rows(*window->historyPage->historyList);
    ASSERT_EQ(rows.size(), 4u);
    // With the state its query found.
    EXPECT_EQ(rows.back(), "4|妈妈的包裹|ZT123456|中通快递|2013年6月9日6时9分37秒|已签收");
    EXPECT_EQ(window->queryPage->resultList->RowCount(), 1);
}

TEST_F(HistoryTest, ANumberAlreadyKeptIsNotOfferedWhateverItsCompany) {
    ThreeRecords();
    auto window = StartAt();
    // None of these numbers was saved under 天天快递. An empty dialog list therefore shows that the
    // lookup goes by number alone, while each query still shows its answer.
    for (const char* number : {"EA111111111CN", "222222222222", "1Z3333333333"}) {
        SCOPED_TRACE(number);
        dialogs.shown.clear();
        Query(*window, "天天快递", number);
        EXPECT_TRUE(dialogs.shown.empty());
        EXPECT_EQ(window->queryPage->resultList->RowCount(), 1);
    }
    // The ids are unchanged, so none of the three queries added a record.
    EXPECT_EQ(Column("id"), "1,2,3");

    // A trailing blank makes another number.
    dialogs.answers = {Answer::No};
    // The comparison is exact, so this number is offered; answering No keeps the file as it was.
    Query(*window, "天天快递", "EA111111111CN ");
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"是否保存该单号记录"});
}

TEST_F(HistoryTest, DecliningCancellingOrAnEmptyRemarkKeepsNothing) {
    // Each case answers the offer differently, and messages lists what is then shown, in order.
    // The window and number are shared, so each case also proves that the one before saved
    // nothing; otherwise the number would be kept and never offered again.
    struct Case {
        const char* name;
        std::deque<Answer> answers;
        std::deque<std::optional<QString>> inputs;
        std::vector<std::string> messages;
    };
    // A nullopt input is the cancelled input box and adds no message. An empty QString is refused
    // with its own warning.
    const std::vector<Case> cases = {
        {"No", {Answer::No}, {}, {"是否保存该单号记录"}},
        {"cancelled dialog", {Answer::Yes}, {std::nullopt}, {"是否保存该单号记录"}},
        {"empty remark", {Answer::Yes}, {QString()}, {"是否保存该单号记录", "请输入备注名称后再进行保存"}},
    };
    test::MakeHistoryFile("History.dat");
    auto window = StartAt();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.shown.clear();
        dialogs.answers = c.answers;
        dialogs.inputs = c.inputs;
        Query(*window, "EMS快递", "EA123456789CN");
        EXPECT_EQ(dialogs.Messages(), c.messages);
        EXPECT_EQ(QuerySql(cwd.Path("History.dat"), "SELECT count(*) FROM records"), "0");
        EXPECT_EQ(window->historyPage->historyList->RowCount(), 0);
        EXPECT_EQ(window->queryPage->resultList->RowCount(), 1);  // the answer stays on show
    }
    // Blanks are a remark like any other.
    dialogs.shown.clear();
    dialogs.answers = {Answer::Yes};
    dialogs.inputs = {QStringLiteral("  ")};
    Query(*window, "EMS快递", "EA123456789CN");
    // The two blanks are stored exactly, without trimming.
    EXPECT_EQ(Column("备注名称"), "  ");
}

// Without the file, the question and the remark are still asked; only the write fails, reported as
// an Error naming company and number.
TEST_F(HistoryTest, WithoutADatabaseTheSaveIsAskedAndReportedAsFailed) {
    auto window = StartAt();  // no History.dat
    dialogs.shown.clear();
    dialogs.answers = {Answer::Yes};
    dialogs.inputs = {QStringLiteral("备注")};
    Query(*window, "EMS快递", "EA123456789CN");
    EXPECT_EQ(dialogs.Messages(),
              (std::vector<std::string>{"是否保存该单号记录", "保存EMS快递EA123456789CN失败!"}));
    EXPECT_EQ(dialogs.shown.back().kind, MessageKind::Error);
    // The history page has nothing to act on.
    dialogs.shown.clear();
    // With no database, both history actions return without any dialog, not even an error.
    window->historyPage->RequeryFromHistory();
    window->historyPage->ShowHistoryMenu();
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(HistoryTest, DoubleClickingARowRunsExactlyThatRowsQuery) {
    ThreeRecords();
    auto window = StartAt();
    // The selector is set to a company none of the records uses. This shows that a re-query sends
    // the record's own code and leaves the selector untouched.
    SelectCompany(*window, "天天快递");
    // Rows are visited out of order, so each request can only match the row just selected, not a
    // running count.
    for (const int row : {2, 0, 1}) {
        SCOPED_TRACE(row);
        Select(*window, row);
        ASSERT_TRUE(RequerySelected(*window));
        const std::string code = row == 0 ? "ems" : row == 1 ? "shunfeng" : "ups";
        const std::string number = row == 0 ? "EA111111111CN" : row == 1 ? "222222222222" : "1Z3333333333";
        const std::string company = row == 0 ? "EMS快递" : row == 1 ? "顺丰快递" : "UPS";
        // rfind at position 0 is a starts-with test: the request line must begin with the record's
        // code and number, e.g. "GET /?com=ups&nu=1Z3333333333&" for row 2.
        EXPECT_EQ(service.Requests().back().rfind("GET /?com=" + code + "&nu=" + number + "&", 0), 0u);
        // The edit box shows the company name, four blanks and then the number, not the number
        // alone.
        EXPECT_EQ(window->queryPage->numberEdit->text().toStdString(), company + "    " + number);
        EXPECT_EQ(window->tabs->currentIndex(), 0);
        EXPECT_EQ(window->queryPage->companySelector->currentText(), QStringLiteral("天天快递"));
        EXPECT_EQ(Rows(*window->queryPage->resultList), std::vector<std::string>{"2013-06-09|已签收"});
    }
    EXPECT_TRUE(dialogs.shown.empty());

    // The real double-click reaches the handler too.
    Select(*window, 1);
    // The double click lands at the center of row 1's remark cell.
    const QRect rowRect =
        window->historyPage->historyList->visualRect(window->historyPage->historyList->model()->index(1, 1));
    // The spy exists before the click, so the asynchronous queryFinished cannot be missed; the
    // wait allows up to 30 seconds.
    QSignalSpy finished(window->queryPage, &QueryPage::queryFinished);
    QTest::mouseDClick(window->historyPage->historyList->viewport(), Qt::LeftButton, {}, rowRect.center());
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(service.Requests().back().rfind("GET /?com=shunfeng&nu=222222222222&", 0), 0u);
}

TEST_F(HistoryTest, AFailedRequeryLeavesTheWindowAsItWas) {
    ThreeRecords();
    auto window = StartAt();
    // The first queued reply answers the press, putting the result row t|earlier on show before
    // the failing re-query.
    service.Queue(FakeReply::Body("t  earlier"));
    dialogs.answers = {Answer::No};
    Query(*window, "EMS快递", "EA123456789CN");
    dialogs.shown.clear();
    // The typed text, tab 1 and the earlier result are the state a failed re-query must leave as
    // it was.
    window->queryPage->numberEdit->setText(QStringLiteral("typed"));
    Select(*window, 0);
    // A body unlike the date-and-state replies, which the window treats as a failed query, as the
    // message checked next shows.
    service.Queue(FakeReply::Body("not an answer"));
    ASSERT_TRUE(RequerySelected(*window));
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"查询失败,请重试!"});
    EXPECT_EQ(Rows(*window->queryPage->resultList), std::vector<std::string>{"t|earlier"});
    EXPECT_EQ(window->queryPage->numberEdit->text(), QStringLiteral("typed"));
    EXPECT_EQ(window->tabs->currentIndex(), 1);
}

TEST_F(HistoryTest, RowsListedWhileTheirPageIsHiddenAreThereWhenItIsShown) {
    ThreeRecords();
    auto window = StartAt();
    ReportList& list = *window->historyPage->historyList;
    // The history page is hidden while the save adds its row, so the list's layout is only
    // exercised when the tab is switched.
    ASSERT_FALSE(list.isVisible());
    dialogs.answers = {Answer::Yes};
    dialogs.inputs = {QStringLiteral("备注")};
    Query(*window, "中通快递", "ZT123456");

    window->tabs->setCurrentIndex(1);
    ASSERT_EQ(list.model()->rowCount(), 4);
    // The row saved last is laid out where the user sees it, and a click there finds it.
    const QRect last = list.visualRect(list.model()->index(3, 2));
    // Together with the hit test below, this proves the fourth row was laid out in the view, not
    // only added to the model.
    EXPECT_TRUE(list.viewport()->rect().contains(last.center()));
    EXPECT_EQ(list.indexAt(last.center()).row(), 3);
    EXPECT_EQ(list.model()->index(3, 2).data().toString(), QStringLiteral("ZT123456"));
}

TEST_F(HistoryTest, TheMenuShowsOnlyOverASelectedRow) {
    ThreeRecords();
    auto window = StartAt();
    window->tabs->setCurrentIndex(1);
    QStringList shownItems;
    int popups = 0;
    // ShowHistoryMenu runs the menu in its own loop, so the watcher is armed beforehand. Its timer
    // fires 50 ms later inside that loop, records the items and closes the menu, which lets the
    // call return.
    const auto watchForMenu = [&] {
        QTimer::singleShot(50, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                ++popups;
                for (QAction* a : menu->actions()) shownItems << a->text();
                menu->close();
            }
        });
    };
    // With no row selected, no popup appears; the 100 ms wait lets the armed timer fire and find
    // nothing, so popups stays 0.
    watchForMenu();
    window->historyPage->ShowHistoryMenu();
    QTest::qWait(100);
    EXPECT_EQ(popups, 0);

    window->historyPage->historyList->selectRow(1);
    watchForMenu();
    window->historyPage->ShowHistoryMenu();
    // The count is read as soon as the call returns, so it can be 1 only because the timer ran
    // while the menu was open.
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(shownItems, (QStringList{QStringLiteral("删除该记录"), QStringLiteral("全部删除"),
                                       QStringLiteral("全部刷新")}));
}

TEST_F(HistoryTest, DeletingTheMiddleRecordKeepsTheOthersInOrderRenumbered) {
    ThreeRecords();
    auto window = StartAt();
    Select(*window, 1);
    // Answering No first: the question names the selected row's number, and nothing is deleted.
    dialogs.answers = {Answer::No};
    window->historyPage->DeleteHistoryRecord();
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"你确定删除单号为:222222222222的记录?"});
    EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Question);
    EXPECT_EQ(Column("id"), "1,2,3");

    dialogs.shown.clear();
    dialogs.answers = {Answer::Yes};
    window->historyPage->DeleteHistoryRecord();
    EXPECT_EQ(dialogs.Messages(),
              (std::vector<std::string>{"你确定删除单号为:222222222222的记录?", "删除成功!"}));
    EXPECT_EQ(dialogs.shown[1].kind, MessageKind::Info);
    // The survivors are renumbered to stay consecutive: old id 3 becomes 2, while rowid order
    // keeps 一 before 三.
    EXPECT_EQ(Column("id"), "1,2");
    EXPECT_EQ(Column("快递单号"), "EA111111111CN,1Z3333333333");
    EXPECT_EQ(Rows(*window->historyPage->historyList),
              (std::vector<std::string>{"1|一|EA111111111CN|EMS快递|2013年6月9日|",
                                        "2|三|1Z3333333333|UPS|2013年6月9日|"}));
    EXPECT_EQ(window->historyPage->historyList->SelectedRow(), -1);
}

TEST_F(HistoryTest, DeletingEverythingLeavesAStoreThatTakesNewRecords) {
    ThreeRecords();
    auto window = StartAt();
    Select(*window, 0);
    dialogs.answers = {Answer::No};
    window->historyPage->DeleteAllHistory();
    // Declined, so all three ids remain.
    EXPECT_EQ(Column("id"), "1,2,3");

    dialogs.shown.clear();
    dialogs.answers = {Answer::Yes};
    window->historyPage->DeleteAllHistory();
    EXPECT_EQ(dialogs.Messages(), (std::vector<std::string>{"你确定删除所有记录?", "全部删除成功"}));
    EXPECT_EQ(QuerySql(cwd.Path("History.dat"), "SELECT count(*) FROM records"), "0");
    EXPECT_EQ(window->historyPage->historyList->RowCount(), 0);

    dialogs.answers = {Answer::Yes};
    dialogs.inputs = {QStringLiteral("再来")};
    Query(*window, "EMS快递", "EA123456789CN");
    // A new id follows the records present: after three records a save took id 4, and after none
    // it takes 1.
    EXPECT_EQ(Column("id"), "1");
    EXPECT_EQ(Rows(*window->historyPage->historyList).size(), 1u);

    // And the only record, deleted on its own.
    Select(*window, 0);
    dialogs.answers = {Answer::Yes};
    window->historyPage->DeleteHistoryRecord();
    // Deleting the single record works too, leaving both the table and the list empty.
    EXPECT_EQ(QuerySql(cwd.Path("History.dat"), "SELECT count(*) FROM records"), "0");
    EXPECT_EQ(window->historyPage->historyList->RowCount(), 0);
}

TEST_F(HistoryTest, AFieldOfTheWrongTypeIsFatalWhenARowIsUsed) {
    ThreeRecords();
    // Row 2's company code becomes a blob, so that record no longer has a text field there.
    test::RunSql(cwd.Path("History.dat"), "UPDATE records SET 公司代码 = x'00ff' WHERE rowid = 2");
    auto window = StartAt();
    Select(*window, 1);
    dialogs.answers = {Answer::Yes};
    // Start-up and listing raise no message. Only the delete, which reads the row, meets the blob:
    // it shows the fatal message and then 删除失败!, and the count stays 3.
    window->historyPage->DeleteHistoryRecord();
    EXPECT_EQ(dialogs.Messages(),
              (std::vector<std::string>{"历史记录文件已损坏：字段“公司代码”应为文本，程序无法继续运行。",
                                        "删除失败!"}));
    EXPECT_EQ(QuerySql(cwd.Path("History.dat"), "SELECT count(*) FROM records"), "3");
}

TEST_F(HistoryTest, AReadOnlyHistoryReportsEveryChangeAsFailed) {
    ThreeRecords();
    // Ids another tool left out of order: the renumbering cannot be written, the list still counts.
    test::RunSql(cwd.Path("History.dat"), "UPDATE records SET id = rowid * 2 + 1");
    std::unique_ptr<MainWindow> window;
    ASSERT_TRUE(test::OpenedReadOnly(cwd.Path("History.dat"), [&] { window = StartAt(); }));
    // No message at start, although the update left ids 3, 5 and 7. The list still numbers its
    // rows 1 to 3 by position.
    EXPECT_TRUE(dialogs.shown.empty());
    window->tabs->setCurrentIndex(1);
    EXPECT_EQ(Rows(*window->historyPage->historyList),
              (std::vector<std::string>{"1|一|EA111111111CN|EMS快递|2013年6月9日|",
                                        "2|二|222222222222|顺丰快递|2013年6月9日|",
                                        "3|三|1Z3333333333|UPS|2013年6月9日|"}));

    dialogs.answers = {Answer::Yes};
    dialogs.inputs = {QStringLiteral("备注")};
    Query(*window, "EMS快递", "EA123456789CN");
    Select(*window, 0);
    dialogs.answers = {Answer::Yes};
    window->historyPage->DeleteHistoryRecord();
    dialogs.answers = {Answer::Yes};
    window->historyPage->DeleteAllHistory();
    // Each change still asks its question first, then fails with its own message; the file and the
    // list keep all three records.
    EXPECT_EQ(dialogs.Messages(),
              (std::vector<std::string>{"是否保存该单号记录", "保存EMS快递EA123456789CN失败!",
                                        "你确定删除单号为:EA111111111CN的记录?", "删除失败!",
                                        "你确定删除所有记录?", "全部删除失败!"}));
    EXPECT_EQ(Column("快递单号"), "EA111111111CN,222222222222,1Z3333333333");
    EXPECT_EQ(window->historyPage->historyList->RowCount(), 3);
}

TEST_F(HistoryTest, ALockedHistoryReportsTheSaveAsFailed) {
    test::MakeHistoryFile("History.dat");
    auto window = StartAt();
    // Another program holds the file's write lock for as long as the save would wait.
    test::LockedFile lock(cwd.Path("History.dat"));
    dialogs.answers = {Answer::Yes};
    dialogs.inputs = {QStringLiteral("备注")};
    // The question and the remark are still taken; the write then fails under the lock.
    Query(*window, "EMS快递", "EA123456789CN");
    EXPECT_EQ(dialogs.Messages().back(), "保存EMS快递EA123456789CN失败!");
}

TEST_F(HistoryTest, ARequeryShowsTheRecordPickedEvenWhenItGoesWhileTheQueryWaits) {
    ThreeRecords();
    auto window = StartAt();
    service.Queue(FakeReply::Body("t  answer"));
    Select(*window, 1);
    QSignalSpy finished(window->queryPage, &QueryPage::queryFinished);
    window->historyPage->RequeryFromHistory();
    // Its answer is handed over only once the event loop runs again: everything goes before.
    dialogs.answers = {Answer::Yes};
    // Delete all removes every record before the re-query's reply is handled.
    window->historyPage->DeleteAllHistory();
    EXPECT_EQ(QuerySql(cwd.Path("History.dat"), "SELECT count(*) FROM records"), "0");
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(dialogs.Messages(), (std::vector<std::string>{"你确定删除所有记录?", "全部删除成功"}));
    EXPECT_EQ(Rows(*window->queryPage->resultList), std::vector<std::string>{"t|answer"});
    // The edit box shows the picked record's company and number although that record is gone, so
    // the re-query holds them from the moment it started.
    EXPECT_EQ(window->queryPage->numberEdit->text(), QStringLiteral("顺丰快递    222222222222"));
    EXPECT_EQ(window->tabs->currentIndex(), 0);
}

// A re-query while a press waits supersedes it: the press's transfer stops, and its answer is
// neither shown over the re-query's nor offered for saving.
TEST_F(HistoryTest, ARequeryWhileAPressWaitsSupersedesIt) {
    ThreeRecords();
    auto window = StartAt();
    // Never() keeps the press's request open with no reply, so the press is still waiting when the
    // re-query starts.
    service.Queue(FakeReply::Never());
    SelectCompany(*window, "中通快递");
    window->queryPage->numberEdit->setText(QStringLiteral("ZT123456"));
    window->queryPage->QueryClicked();
    // Waiting for the first request ensures the press's transfer is under way before anything
    // supersedes it.
    ASSERT_TRUE(service.WaitForRequests(1, 5000));
    // While the press waits, a history row is re-queried (which rewrites the edit box) and another
    // company is picked.
    Select(*window, 0);
    QSignalSpy finished(window->queryPage, &QueryPage::queryFinished);
    window->historyPage->RequeryFromHistory();
    // Changing the company after the re-query started must not alter what it asked for or what it
    // shows.
    SelectCompany(*window, "UPS");
    ASSERT_TRUE(finished.wait(30000));
    // The program itself must close the press's connection.
    EXPECT_TRUE(service.WaitForClosedByClient(1, 5000)) << "the press's transfer went on";
    // No save offer appears: the press's answer is dropped, and the re-queried number is already
    // kept.
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Messages().front();
    EXPECT_EQ(Column("id"), "1,2,3");
    EXPECT_EQ(Rows(*window->queryPage->resultList), std::vector<std::string>{"2013-06-09|已签收"});
    EXPECT_EQ(window->queryPage->numberEdit->text(), QStringLiteral("EMS快递    EA111111111CN"));
    // One finished signal for the two queries: the superseded press does not report.
    EXPECT_EQ(finished.size(), 1);
}

}  // namespace
}  // namespace yjx

namespace yjx {
namespace {

// History.dat as other programs and a damaged disk leave it.
class HistoryFileTest : public HistoryTestBase {};

TEST_F(HistoryFileTest, TheDeleteQuestionNamesTheRecordThatIsDeleted) {
    // Each case runs its SQL from whileShown while the delete question is open, then answers Yes;
    // message and left record what the delete did.
    struct Case {
        const char* name;
        const char* meanwhile;  // what another program does while the question is up
        const char* message;
        const char* left;  // numbers left in the file
    };
    // The delete picks the record by the number it asked about. Other rows deleted, ids shifted or
    // a second id 2 neither stop it nor redirect it. If the record is gone or its number changed,
    // the delete fails and touches nothing.
    const std::vector<Case> cases = {
        {"another row deleted", "DELETE FROM records WHERE rowid = 1", "删除成功!", "1Z3333333333"},
        {"renumbered after a delete elsewhere",
         "DELETE FROM records WHERE rowid = 1; UPDATE records SET id = id - 1", "删除成功!", "1Z3333333333"},
        {"a row added with the same id",
         "INSERT INTO records VALUES(2, '四', 'EMS快递', 'ems', 'EA444444444CN', 't')", "删除成功!",
         "EA111111111CN,1Z3333333333,EA444444444CN"},
        {"the record itself deleted", "DELETE FROM records WHERE rowid = 2", "删除失败!",
         "EA111111111CN,1Z3333333333"},
        {"the record's number changed", "UPDATE records SET 快递单号 = 'X' WHERE rowid = 2", "删除失败!",
         "EA111111111CN,X,1Z3333333333"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh file and window, so earlier deletes do not carry over.
        std::filesystem::remove(cwd.Path("History.dat"));
        ThreeRecords();
        auto window = StartAt();
        dialogs.shown.clear();
        Select(*window, 1);
        dialogs.answers = {Answer::Yes};
        dialogs.whileShown = [&](const test::ShownDialog& shown) {
            if (shown.kind == MessageKind::Question) test::RunSql(cwd.Path("History.dat"), c.meanwhile);
        };
        window->historyPage->DeleteHistoryRecord();
        // Cleared so that later dialogs do not run the SQL again.
        dialogs.whileShown = nullptr;
        EXPECT_EQ(dialogs.Messages(),
                  (std::vector<std::string>{"你确定删除单号为:222222222222的记录?", c.message}));
        EXPECT_EQ(Column("快递单号"), c.left);
    }
}

TEST_F(HistoryFileTest, ARequeryAsksForTheNumberOfTheRowPicked) {
    ThreeRecords();
    auto window = StartAt();
    Select(*window, 1);
    // The list is painted so the rows the user sees are read before the file changes.
    window->historyPage->historyList->grab();  // the rows as the user sees them
    // Another copy of the program deleted the first record and renumbered: ids no longer match rows.
    test::RunSql(cwd.Path("History.dat"),
                 "DELETE FROM records WHERE rowid = 1; UPDATE records SET id = id - 1");
    ASSERT_TRUE(RequerySelected(*window));
    // The request carries 222222222222, the number of the row shown, although id 2 now belongs to
    // 1Z3333333333.
    EXPECT_NE(service.Requests()[0].find("&nu=222222222222&"), std::string::npos) << service.Requests()[0];
    EXPECT_EQ(window->queryPage->numberEdit->text(), QStringLiteral("顺丰快递    222222222222"));

    // A row whose record is gone asks for nothing.
    Select(*window, 0);
    // Row 0's record, EA111111111CN, was deleted from the file, so the re-query reports failure
    // and sends no second request.
    window->historyPage->RequeryFromHistory();
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"查询记录失败!"});
    EXPECT_EQ(service.Requests().size(), 1u);
}

TEST_F(HistoryFileTest, SavesFillFieldsByNameWhateverTheFilesColumns) {
    struct Case {
        const char* name;
        const char* schema;
        const char* extra;  // the value the extra column holds after the save, by SQL quote()
    };
    // Three layouts unlike the usual one. The save must put each value in the column of that name
    // whatever its position, and leave the extra column to its own default.
    const std::vector<Case> cases = {
        {"columns in another order",
         "CREATE TABLE records(快递单号 TEXT, 查询时间 TEXT, 备注名称 TEXT, id NUMERIC, 公司代码 TEXT, "
         "公司名称 TEXT)",
         nullptr},
        {"an extra column without a type",
         "CREATE TABLE records(id NUMERIC, 备注名称 TEXT, extra, 公司名称 TEXT, 公司代码 TEXT, 快递单号 "
         "TEXT, "
         "查询时间 TEXT)",
         "NULL"},
        {"an extra DATETIME column with a default",
         "CREATE TABLE records(id NUMERIC, 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, 快递单号 TEXT, "
         "查询时间 TEXT, extra DATETIME DEFAULT 'then')",
         "'then'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own working directory and History.dat. The expectations read
        // here.Path, so the window opens this file.
        test::TempCwd here;
        test::RunSql(here.Path("History.dat"),
                     std::string(c.schema) +
                         "; INSERT INTO records(id, 备注名称, 公司名称, 公司代码, 快递单号, 查询时间) "
                         "VALUES(5, '旧', '顺丰快递', 'shunfeng', '222222222222', 't')");
        auto window = StartAt();
        dialogs.shown.clear();
        dialogs.answers = {Answer::Yes};
        dialogs.inputs = {QStringLiteral("妈妈的包裹")};
        Query(*window, "EMS快递", "EA123456789CN");
        EXPECT_EQ(dialogs.Messages().back(), "保存EMS快递EA123456789CN成功!");
        // The old record, inserted with id 5, is renumbered to 1, and the new one takes id 2.
        EXPECT_EQ(
            QuerySql(
                here.Path("History.dat"),
                "SELECT group_concat(id || '|' || 备注名称 || '|' || 公司名称 || '|' || 公司代码 || '|' || "
                "快递单号 || '|' || 查询时间, ',') FROM records"),
            "1|旧|顺丰快递|shunfeng|222222222222|t,2|妈妈的包裹|EMS快递|ems|EA123456789CN|"
            "2013年6月9日6时9分37秒");
        // Only cases with an extra column check it after the save: NULL with no default, the
        // declared default otherwise.
        if (c.extra) {
            EXPECT_EQ(QuerySql(here.Path("History.dat"), "SELECT quote(extra) FROM records WHERE id = 2"),
                      c.extra);
        }
        EXPECT_EQ(Rows(*window->historyPage->historyList).back(),
                  "2|妈妈的包裹|EA123456789CN|EMS快递|2013年6月9日6时9分37秒|已签收");
    }
}

TEST_F(HistoryFileTest, ADamagedHistoryIsRefusedAtStartAndLeftAsItIs) {
    test::MakeHistoryFile("History.dat");
    // 2000 records make the file long enough that the page overwritten below holds records.
    test::RunSql(cwd.Path("History.dat"),
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
                 " INSERT INTO records SELECT i, '备注', 'EMS快递', 'ems', 'EA' || i, '2013年6月9日' FROM n");
    {
        // One page of records overwritten, as a bad sector would leave it.
        std::fstream file(cwd.Path("History.dat"), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4096 * 10);
        const std::string garbage(4096, '\x5a');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    // These bytes are compared after the window is destroyed. Equality shows that the start, the
    // refused save and the close left the file as it was.
    const std::string before = test::FileBytes(cwd.Path("History.dat"));
    auto window = StartAt();
    // The damage is found at start and reported once, and the list stays empty.
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"打开数据库失败,将不能使用历史记录"});
    EXPECT_EQ(window->historyPage->historyList->RowCount(), 0);
    dialogs.answers = {Answer::Yes};
    dialogs.inputs = {QStringLiteral("备注")};
    Query(*window, "EMS快递", "EA123456789CN");
    EXPECT_EQ(dialogs.Messages().back(), "保存EMS快递EA123456789CN失败!");
    window.reset();
    EXPECT_EQ(test::FileBytes(cwd.Path("History.dat")), before);
}

TEST_F(HistoryFileTest, ALockedHistoryFailsEachActionAndChangesNothing) {
    test::MakeHistoryFile("History.dat");
    for (int i = 1; i <= 20; ++i) AddRecord(i, "备注", "EMS快递", "ems", ("EA" + std::to_string(i)).c_str());
    auto window = StartAt();
    {
        test::LockedFile lock(cwd.Path("History.dat"));
        // Row 14 is the record EA15, and the lock is held for every action in this block.
        Select(*window, 14);
        dialogs.answers = {Answer::Yes};
        window->historyPage->DeleteHistoryRecord();
        window->historyPage->RequeryFromHistory();
        dialogs.answers = {Answer::Yes};
        window->historyPage->DeleteAllHistory();
        dialogs.answers = {Answer::Yes};
        dialogs.inputs = {QStringLiteral("备注")};
        Query(*window, "EMS快递", "EA123456789CN");
        window->historyPage->historyList->grab();  // a repaint while locked
        // The single delete and the re-query fail with no question. Delete all and the save ask
        // first, then fail on the write.
        EXPECT_EQ(
            dialogs.Messages(),
            (std::vector<std::string>{"删除失败!", "查询记录失败!", "你确定删除所有记录?", "全部删除失败!",
                                      "是否保存该单号记录", "保存EMS快递EA123456789CN失败!"}));
    }
    // Nothing changed: 20 records remain, and rowid 15 still holds EA15.
    EXPECT_EQ(QuerySql(cwd.Path("History.dat"), "SELECT count(*) FROM records"), "20");
    EXPECT_EQ(QuerySql(cwd.Path("History.dat"), "SELECT 快递单号 FROM records WHERE rowid = 15"), "EA15");

    // Once the other program is done, the same delete goes through.
    dialogs.shown.clear();
    dialogs.answers = {Answer::Yes};
    // The selection survived the failed actions, so once the lock is gone the same row is asked
    // about and deleted.
    window->historyPage->DeleteHistoryRecord();
    EXPECT_EQ(dialogs.Messages(), (std::vector<std::string>{"你确定删除单号为:EA15的记录?", "删除成功!"}));
}

TEST_F(HistoryFileTest, AHistoryCutShortWhileRunningCrashesNothing) {
    ThreeRecords();
    auto window = StartAt();
    window->tabs->setCurrentIndex(1);
    window->historyPage->historyList->grab();
    // The file is truncated to zero bytes under the running window.
    std::filesystem::resize_file(cwd.Path("History.dat"), 0);
    // Every action the user can take on the list, and the repaints in between.
    window->historyPage->historyList->grab();
    Select(*window, 1);
    window->historyPage->RequeryFromHistory();
    dialogs.answers = {Answer::Yes};
    window->historyPage->DeleteHistoryRecord();
    window->historyPage->historyList->grab();
    dialogs.answers = {Answer::Yes};
    dialogs.inputs = {QStringLiteral("备注")};
    Query(*window, "EMS快递", "EA123456789CN");
    window->historyPage->historyList->grab();
    // Only the absence of any success message is required. Which failures show is left open; the
    // point is reaching here without a crash.
    for (const std::string& message : dialogs.Messages()) {
        EXPECT_EQ(message.find("成功"), std::string::npos) << message;
    }
}

TEST_F(HistoryFileTest, ARemarkOverTheLimitIsRefusedNotCut) {
    test::MakeHistoryFile("History.dat");
    auto window = StartAt();
    dialogs.answers = {Answer::Yes};
    // 1025 one-byte characters are one over the limit: the remark is refused, with no record
    // written, rather than cut.
    dialogs.inputs = {QString(1025, 'r')};
    Query(*window, "EMS快递", "EA123456789CN");
    EXPECT_EQ(dialogs.Messages(),
              (std::vector<std::string>{"是否保存该单号记录", "备注名称的长度不能超过1024"}));
    EXPECT_EQ(QuerySql(cwd.Path("History.dat"), "SELECT count(*) FROM records"), "0");

    dialogs.answers = {Answer::Yes};
    dialogs.inputs = {QString(512, QChar(0x554A))};  // a remark of 512 Chinese characters is 1024 bytes
    Query(*window, "EMS快递", "EA123456789CN");
    EXPECT_EQ(dialogs.Messages().back(), "保存EMS快递EA123456789CN成功!");
    // Exactly at the limit is accepted, and all 512 characters are stored.
    EXPECT_EQ(QuerySql(cwd.Path("History.dat"), "SELECT length(备注名称) FROM records"), "512");
}

// Another tool stored a number that is not UTF-8: it is listed, asked about and deleted on its own.
TEST_F(HistoryFileTest, ANumberThatIsNotUtf8IsDeletedAlone) {
    ThreeRecords();
    // Row 2's number is given bytes that are not valid UTF-8.
    test::RunSql(cwd.Path("History.dat"),
                 "UPDATE records SET 快递单号 = CAST(X'C32841424331' AS TEXT) WHERE rowid = 2");
    auto window = StartAt();
    Select(*window, 1);
    dialogs.answers = {Answer::Yes};
    window->historyPage->DeleteHistoryRecord();
    // The question shows the number as converted for display, yet the delete removes exactly that
    // record and renumbers the rest to 1 and 2.
    EXPECT_EQ(dialogs.Messages(),
              (std::vector<std::string>{"你确定删除单号为:\xEF\xBF\xBD(ABC1的记录?", "删除成功!"}));
    EXPECT_EQ(Column("快递单号"), "EA111111111CN,1Z3333333333");
    EXPECT_EQ(Column("id"), "1,2");
}

TEST_F(HistoryFileTest, HugeStoredTextsAreListedShortAndKeptWhole) {
    test::MakeHistoryFile("History.dat");
    // A remark of two million characters and a number of one million digits, built with printf
    // padding and replace.
    test::RunSql(
        cwd.Path("History.dat"),
        "INSERT INTO records VALUES(1, replace(printf('%2000000s', ''), ' ', '长'), 'EMS快递', 'ems', "
        "replace(printf('%1000000s', ''), ' ', '9'), 't')");
    auto window = StartAt();
    ReportList& list = *window->historyPage->historyList;
    EXPECT_EQ(list.RowCount(), 1);
    // The list cuts each shown text to 1024 characters followed by an ellipsis.
    EXPECT_EQ(list.model()->index(0, 1).data().toString(),
              QString(1024, QChar(0x957F)) + QStringLiteral("…"));
    EXPECT_EQ(list.model()->index(0, 2).data().toString(), QString(1024, '9') + QStringLiteral("…"));
    // The file keeps both whole, through the renumbering and a save after them.
    dialogs.answers = {Answer::Yes};
    dialogs.inputs = {QStringLiteral("备注")};
    Query(*window, "EMS快递", "EA123456789CN");
    // After the save and its renumbering, the long record still has its full lengths.
    EXPECT_EQ(QuerySql(cwd.Path("History.dat"),
                       "SELECT length(备注名称) || ',' || length(快递单号) FROM records "
                       "WHERE rowid = 1"),
              "2000000,1000000");
    // The delete question carries the whole number: what is deleted is exactly what is asked about.
    Select(*window, 0);
    dialogs.answers = {Answer::Yes};
    window->historyPage->DeleteHistoryRecord();
    EXPECT_EQ(dialogs.Messages().back(), "删除成功!");
    // Only the new EA123456789CN record is left.
    EXPECT_EQ(QuerySql(cwd.Path("History.dat"), "SELECT count(*) FROM records"), "1");
}

// What a user hovering over a cell of the list sees as its tooltip; "" when none shows.
QString TipOver(ReportList& list, int row, int column) {
    // Sends the viewport a tooltip help event at the cell's center, as a hover would. The result
    // is the tooltip's text if one is visible afterwards, otherwise an empty QString.
    const QRect cell = list.visualRect(list.model()->index(row, column));
    QHelpEvent help(QEvent::ToolTip, cell.center(), list.viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(list.viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(HistoryFileTest, ACellsTooltipIsItsShownTextAsTyped) {
    test::MakeHistoryFile("History.dat");
    // Row 0 has markup in its remark, row 1 an empty remark, and row 2 a 3000-character remark.
    AddRecord(1, "<b>粗</b> & 1 < 2", "EMS快递", "ems", "EA1");
    AddRecord(2, "", "EMS快递", "ems", "EA2");
    test::RunSql(cwd.Path("History.dat"),
                 "INSERT INTO records VALUES(3, replace(printf('%3000s', ''), ' ', '长'), 'UPS', 'ups', "
                 "'1Z', 't')");
    auto window = StartAt();
    window->tabs->setCurrentIndex(1);
    ReportList& list = *window->historyPage->historyList;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    // Parsed back as HTML, the tooltip reads as the typed text, so the markup is escaped, not
    // rendered.
    const QString markup = TipOver(list, 0, 1);
    EXPECT_EQ(QTextDocumentFragment::fromHtml(markup).toPlainText(), QStringLiteral("<b>粗</b> & 1 < 2"))
        << markup.toStdString();
    // Plain cells use convertFromPlainText without wrapping; column 0 of row 1 shows its id, 2.
    EXPECT_EQ(TipOver(list, 0, 2), Qt::convertFromPlainText(QStringLiteral("EA1"), Qt::WhiteSpaceNoWrap));
    EXPECT_EQ(TipOver(list, 1, 0), Qt::convertFromPlainText(QStringLiteral("2"), Qt::WhiteSpaceNoWrap));
    // A long remark's tooltip is its shown text (1024 characters and the ellipsis), not the stored
    // 3000.
    EXPECT_EQ(TipOver(list, 2, 1),
              Qt::convertFromPlainText(QString(1024, QChar(0x957F)) + QChar(0x2026), Qt::WhiteSpaceNoWrap));
    // Over an empty cell the tooltip goes.
    TipOver(list, 1, 1);
    // The empty remark cell raises no tooltip, so the one left from the cell before must close.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
}

// A right-to-left override stored in the file would turn the number round on the screen.
TEST_F(HistoryFileTest, FormatCharactersInTheFileAreNotShown) {
    ThreeRecords();
    // Row 2 gets a format character inside its number and at the start of its remark.
    test::RunSql(cwd.Path("History.dat"),
                 "UPDATE records SET 快递单号 = 'EA222' || char(0x202e) || '333CN', "
                 "备注名称 = char(0x202e) || '二' WHERE rowid = 2");
    const QString stored = QStringLiteral("EA222\u202E333CN");
    auto window = StartAt();
    window->tabs->setCurrentIndex(1);
    ReportList& list = *window->historyPage->historyList;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Select(*window, 1);
    // The delete is declined; only its question text is wanted.
    dialogs.answers = {Answer::No};
    window->historyPage->DeleteHistoryRecord();
    const auto cell = [&](int column) { return list.model()->index(1, column).data().toString(); };
    // Everything shown from the file goes through the one rule for shown texts.
    EXPECT_EQ(cell(2), ShownText(stored));
    EXPECT_EQ(cell(1), ShownText(QStringLiteral("\u202E二")));
    EXPECT_EQ(TipOver(list, 1, 2), Qt::convertFromPlainText(ShownText(stored), Qt::WhiteSpaceNoWrap));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text,
              QStringLiteral("你确定删除单号为:") + ShownText(stored) + QStringLiteral("的记录?"));

    // Concretely, the format character is dropped: the cells read EA222333CN and 二.
    EXPECT_EQ(cell(2), QStringLiteral("EA222333CN"));
    EXPECT_EQ(cell(1), QStringLiteral("二"));
    EXPECT_EQ(dialogs.Messages().front(), "你确定删除单号为:EA222333CN的记录?");

    // A re-query puts the number into the edit box: shown, it obeys the same rule.
    service.Queue(FakeReply::Body("t  d"));
    Select(*window, 1);
    ASSERT_TRUE(RequerySelected(*window));
    // The edit box holds the shown number, after the company and four blanks.
    EXPECT_EQ(window->queryPage->numberEdit->text(), QStringLiteral("顺丰快递    EA222333CN"));
}

TEST_F(HistoryFileTest, AScreenReaderReadsTheListWithoutWaitingForALock) {
    test::LockWaitCounter waits;  // counts for the program's connection, opened from here on
    test::MakeHistoryFile("History.dat");
    for (int i = 1; i <= 20; ++i) AddRecord(i, "备注", "EMS快递", "ems", ("EA" + std::to_string(i)).c_str());
    auto window = StartAt();
    ReportList& list = *window->historyPage->historyList;
    // The list's accessibility interface, which a screen reader queries.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&list);
    ASSERT_TRUE(table && table->tableInterface());
    // Every text the screen reader can ask the list for.
    const auto heard = [&] {
        QStringList texts;
        for (int i = 0; i < table->childCount(); ++i) {
            QAccessibleInterface* child = table->child(i);
            texts << child->text(QAccessible::Name) + '|' + child->text(QAccessible::Description);
        }
        QAccessibleTableInterface* cells = table->tableInterface();
        texts << QString::number(cells->rowCount()) << QString::number(cells->columnCount());
        for (int column = 0; column < cells->columnCount(); ++column) {
            texts << cells->columnDescription(column);
        }
        for (int row = 0; row < cells->rowCount(); ++row) {
            for (int column = 0; column < cells->columnCount(); ++column)
                texts << cells->cellAt(row, column)->text(QAccessible::Name);
        }
        return texts;
    };
    {
        test::LockedFile lock(cwd.Path("History.dat"));
        const int before = waits.Sleeps();
        test::LogCapture log("youjixing.history");
        const QStringList texts = heard();
        // Reading all of it under the lock caused no lock waits.
        EXPECT_EQ(waits.Sleeps(), before);
        // Asked again at each repaint while the lock lasts: no line for each in the log.
        EXPECT_TRUE(log.Messages().isEmpty()) << log.Messages().join(u'\n').toStdString();
        // Column headers and the row count stay readable under the lock, while cell texts come
        // back empty.
        EXPECT_TRUE(texts.contains(QStringLiteral("快递单号|"))) << texts.join(',').toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("20")));
        EXPECT_FALSE(texts.contains(QStringLiteral("EA5")));  // unreadable now: shown empty

        // An action under the same lock does wait, as long as an action waits, then fails.
        Select(*window, 3);
        window->historyPage->DeleteHistoryRecord();
        EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"删除失败!"});
        // The delete waited on the lock, then failed without asking.
        EXPECT_GT(waits.Sleeps(), before);
    }
    QCoreApplication::processEvents();  // the next repaint asks again
    EXPECT_TRUE(heard().contains(QStringLiteral("EA5")));
}

// Another program holding History.dat at start-up is not a damaged file: the history is opened
// once the user acts on it.
TEST_F(HistoryFileTest, AHistoryLockedAtStartIsOpenedAtTheUsersNextAction) {
    struct Case {
        const char* name;
        std::function<void(MainWindow&)> act;
        std::vector<std::string> messages;
        std::size_t rows;
    };
    // Each case starts the window while the file is locked, releases the lock, then takes one
    // action. The list filling with three records (four after the save) shows that the action
    // opened the history.
    const std::vector<Case> cases = {
        {"opening the page", [](MainWindow& w) { w.tabs->setCurrentIndex(1); }, {}, 3},
        {"saving",
         [this](MainWindow& w) {
             dialogs.answers = {Answer::Yes};
             dialogs.inputs = {QStringLiteral("备注")};
             w.historyPage->OfferToSave(QStringLiteral("EMS快递"), QStringLiteral("ems"),
                                        QStringLiteral("EA123456789CN"));
         },
         {"是否保存该单号记录", "保存EMS快递EA123456789CN成功!"},
         4},
        {"a number already kept",
         [](MainWindow& w) {
             // EA111111111CN is already kept, which can only be known once the file is open, so no
             // offer is made.
             w.historyPage->OfferToSave(QStringLiteral("EMS快递"), QStringLiteral("ems"),
                                        QStringLiteral("EA111111111CN"));
         },
         {},
         3},
        {"double-clicking", [](MainWindow& w) { w.historyPage->RequeryFromHistory(); }, {}, 3},
        {"deleting", [](MainWindow& w) { w.historyPage->DeleteHistoryRecord(); }, {}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(cwd.Path("History.dat"));
        ThreeRecords();
        auto lock = std::make_unique<test::LockedFile>(cwd.Path("History.dat"));
        dialogs.shown.clear();
        auto window = StartAt();
        EXPECT_TRUE(dialogs.shown.empty());
        // Started under the lock: no error message and an empty list, because the file is not
        // judged damaged.
        EXPECT_EQ(window->historyPage->historyList->RowCount(), 0);
        // The lock goes before the action, so the action is the first chance to open the file.
        lock.reset();
        c.act(*window);
        EXPECT_EQ(dialogs.Messages(), c.messages);
        EXPECT_EQ(Rows(*window->historyPage->historyList).size(), c.rows);
    }
}

TEST_F(HistoryFileTest, AHistoryStillLockedFailsTheActionAndIsTriedAgainLater) {
    ThreeRecords();
    auto lock = std::make_unique<test::LockedFile>(cwd.Path("History.dat"));
    auto window = StartAt();
    dialogs.answers = {Answer::Yes};
    dialogs.inputs = {QStringLiteral("备注")};
    window->historyPage->OfferToSave(QStringLiteral("EMS快递"), QStringLiteral("ems"),
                                     QStringLiteral("EA123456789CN"));
    window->tabs->setCurrentIndex(1);
    // Opening the page while still locked leaves the list empty as well; the save was asked for
    // and failed.
    EXPECT_EQ(dialogs.Messages(),
              (std::vector<std::string>{"是否保存该单号记录", "保存EMS快递EA123456789CN失败!"}));
    EXPECT_EQ(window->historyPage->historyList->RowCount(), 0);

    lock.reset();
    dialogs.shown.clear();
    dialogs.answers = {Answer::Yes};
    dialogs.inputs = {QStringLiteral("备注")};
    window->historyPage->OfferToSave(QStringLiteral("EMS快递"), QStringLiteral("ems"),
                                     QStringLiteral("EA123456789CN"));
    EXPECT_EQ(dialogs.Messages(),
              (std::vector<std::string>{"是否保存该单号记录", "保存EMS快递EA123456789CN成功!"}));
    // The retry after the release opens the file, and the saved record takes id 4, after the
    // three.
    EXPECT_EQ(Column("id"), "1,2,3,4");
    // The state column is empty because OfferToSave was called directly, with no query.
    EXPECT_EQ(Rows(*window->historyPage->historyList).back(),
              "4|备注|EA123456789CN|EMS快递|2013年6月9日6时9分37秒|");
}

// Found damaged once the lock has gone: said once, as at start.
TEST_F(HistoryFileTest, AHistoryLockedAtStartAndFoundDamagedLaterIsReportedOnce) {
    ThreeRecords();
    auto lock = std::make_unique<test::LockedFile>(cwd.Path("History.dat"));
    auto window = StartAt();
    lock.reset();
    // Once the lock is gone, the file is replaced by plain text, so the next open finds it
    // damaged.
    std::ofstream(cwd.Path("History.dat"), std::ios::trunc) << "plain words, not a database\n";
    window->tabs->setCurrentIndex(1);
    window->tabs->setCurrentIndex(0);
    // Three page switches and a save follow, yet the open failure is reported only once; the save
    // adds only its own question and failure.
    window->tabs->setCurrentIndex(1);
    dialogs.answers = {Answer::Yes};
    dialogs.inputs = {QStringLiteral("备注")};
    window->historyPage->OfferToSave(QStringLiteral("EMS快递"), QStringLiteral("ems"),
                                     QStringLiteral("EA123456789CN"));
    EXPECT_EQ(dialogs.Messages(),
              (std::vector<std::string>{"打开数据库失败,将不能使用历史记录", "是否保存该单号记录",
                                        "保存EMS快递EA123456789CN失败!"}));
}

// A UTF-16 History.dat made by another tool, its number holding an unpaired surrogate.
TEST_F(HistoryFileTest, ARecordOfAUtf16HistoryIsDeletedAlone) {
    // The file is created as UTF-16le, and row 2's number holds the given bytes cast to text.
    test::RunSql(
        cwd.Path("History.dat"),
        "PRAGMA encoding = 'UTF-16le'; CREATE TABLE records(id NUMERIC, 备注名称 TEXT, 公司名称 TEXT, "
        "公司代码 TEXT, 快递单号 TEXT, 查询时间 TEXT);"
        "INSERT INTO records VALUES(1, '一', 'EMS快递', 'ems', 'EA111111111CN', 't');"
        "INSERT INTO records VALUES(2, '二', 'EMS快递', 'ems', CAST(x'310000D83200' AS TEXT), 't');"
        "INSERT INTO records VALUES(3, '三', 'UPS', 'ups', '1Z3333333333', 't');");
    auto window = StartAt();
    Select(*window, 1);
    dialogs.answers = {Answer::Yes};
    window->historyPage->DeleteHistoryRecord();
    // Only that record goes, and the rest are renumbered to 1 and 2.
    EXPECT_EQ(dialogs.Messages().back(), "删除成功!");
    EXPECT_EQ(Column("快递单号"), "EA111111111CN,1Z3333333333");
    EXPECT_EQ(Column("id"), "1,2");
}

}  // namespace
}  // namespace yjx
