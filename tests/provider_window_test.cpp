// The real window with a service other than the built-in one: what the status bar credits, what a
// refusal says, and saving, re-querying and deleting against a TLS fake of 快递100.
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <optional>

#include "platform/widgets/controls.h"
#include "support/tracking_answer.h"
#include "support/window_fixture.h"

namespace yjx {
namespace {

using test::FakeReply;
using test::FakeTrackingService;
using test::QuerySql;
using namespace Qt::StringLiterals;

// A fixed customer value that every settings object built by Secure() carries, so each test's
// requests hold the same credentials.
constexpr char kCustomer[] = "C0FFEE0123456789";
constexpr char kKey[] = "kYpL0ng5ecretKey";

// Builds a success body: message ok, status 200, state "3" (which the refresh test below counts as
// signed) and one step at a fixed time. The context is pasted in raw, so it must hold no quote or
// backslash, or the JSON breaks.
std::string Kuaidi100Answer(const std::string& context) {
    return R"({"message":"ok","status":"200","state":"3","data":[{"time":"2024-05-02 18:00:00","context":")" +
           context + R"("}]})";
}

class ProviderWindowTest : public test::WindowFixture {
protected:
    // Each test starts with an empty History.dat. The TLS fake is started only where the machine
    // has one, so a test that queries must pass YJX_SKIP_WITHOUT_TLS_FAKE before it touches
    // secure.
    void SetUp() override {
        test::MakeHistoryFile("History.dat");
        if (test::HaveTlsFake()) secure.emplace(test::TestTls());
    }

    // Against the TLS fake where there is one; settings alone (no query) need none.
    TrackingSettings Secure(ProviderKind kind) const {
        // Without a fake the host is a loopback address that nothing contacts. Only the credit
        // test runs that way, and it never sends a query.
        TrackingSettings settings{QString::fromStdString(secure ? secure->Host() : "127.0.0.1:9"), {}};
        settings.provider = kind;
        settings.id = "102030";
        settings.secret = kind == ProviderKind::Kuaidi100 ? kKey : "3f1c0a9e";
        settings.customer = kCustomer;
        settings.fetch.caCertificates = test::TestCaCertificates();
        // A fixed Unix clock makes two requests built from these settings come out the same. The
        // re-query check that compares two request bodies depends on this.
        settings.unixClock = [] { return std::int64_t{1717171717}; };
        return settings;
    }

    // Calls OnCreated and then shows the window. It pins the history page's clock to a fixed local
    // time afterwards, so anything the page stamps does not depend on when the test runs.
    std::unique_ptr<MainWindow> StartWith(const TrackingSettings& settings) {
        auto window = std::make_unique<MainWindow>(dialogs, settings);
        window->OnCreated();
        window->show();
        window->historyPage->SetClock([] { return LocalTime{2024, 5, 3, 9, 30, 0}; });
        return window;
    }

    // PressQuery is expected to succeed even when the window refuses before sending, as it does
    // for a courier the service lacks. Callers queue the fake's replies before calling this.
    void Query(MainWindow& window, const char* company, const char* number) {
        SelectCompany(window, company);
        window.queryPage->numberEdit->setText(QString::fromUtf8(number));
        EXPECT_TRUE(PressQuery(window));
    }

    // Empty when the machine has no TLS fake. Tests dereference it only after the skip macro.
    std::optional<FakeTrackingService> secure;
};

TEST_F(ProviderWindowTest, TheStatusBarCreditsTheServiceInUse) {
    struct Case {
        const char* name;
        TrackingSettings settings;
        const char* credit;
    };
    // Both the built-in and the signed kinds credit the same service. Only Kuaidi100 changes the
    // text.
    const std::vector<Case> cases = {
        {"built in", BuiltInTrackingSettings(), "查询端口由爱查快递提供"},
        {"the signed form of the same service", Secure(ProviderKind::IckdSigned), "查询端口由爱查快递提供"},
        {"快递100", Secure(ProviderKind::Kuaidi100), "查询端口由快递100提供"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built without OnCreated or show: the credit and the panel's fixed 180 width come from
        // the settings alone, so these cases need no fake.
        MainWindow window(dialogs, c.settings);
        EXPECT_EQ(window.creditPanel->text(), QString::fromUtf8(c.credit));
        EXPECT_EQ(window.creditPanel->width(), 180);
    }
}

TEST_F(ProviderWindowTest, ARefusalShowsTheServicesReasonOnASecondLineAndKeepsTheRows) {
    YJX_SKIP_WITHOUT_TLS_FAKE();
    // Six replies in order: one success, then five failures. The failures are errCode 1, errCode
    // 22, an HTML 502, a well-formed success body under HTTP 500 (the status alone decides), and a
    // 307 back to the fake itself.
    secure->Queue(
        FakeReply::Json(R"({"status":"3","errCode":"0","data":[{"time":"t1","context":"已揽收"}]})"));
    secure->Queue(FakeReply::Json(R"({"status":"0","errCode":"1","message":"","data":[]})"));
    secure->Queue(FakeReply::Json(R"({"status":"0","errCode":"22","message":"","data":[]})"));
    secure->Queue(FakeReply::Body("<html>502</html>", 502));
    secure->Queue(
        FakeReply::Json(R"({"status":"3","errCode":"0","data":[{"time":"t2","context":"派送中"}]})", 500));
    secure->Queue(FakeReply::Redirect("https://localhost:" + std::to_string(secure->Port()) + "/", 307));
    auto window = StartWith(Secure(ProviderKind::IckdSigned));
    // Declines the save offered after the first query, which is the only one that succeeds.
    dialogs.answers = {Answer::No};
    Query(*window, "圆通快递", "7151900624");
    ASSERT_EQ(Rows(*window->queryPage->resultList), std::vector<std::string>{"t1|已揽收"});
    // Each press shows exactly one error. Its first line is the generic retry text and its second
    // is the reason for that reply, and the first answer's row stays.
    for (const char* shown :
         {"查询失败,请重试!\n单号不存在", "查询失败,请重试!\nAPI查询量耗尽",
          "查询失败,请重试!\n查询接口出错(HTTP 502)", "查询失败,请重试!\n查询接口出错(HTTP 500)",
          "查询失败,请重试!\n查询接口要求转到其他地址,为免泄露密钥已拒绝"}) {
        SCOPED_TRACE(shown);
        dialogs.shown.clear();
        ASSERT_TRUE(PressQuery(*window));
        EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{shown});
        ASSERT_FALSE(dialogs.shown.empty());
        EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Error);
        EXPECT_EQ(Rows(*window->queryPage->resultList), std::vector<std::string>{"t1|已揽收"});
    }
    // Six requests, one per press. A seventh would mean the redirect was followed to the fake.
    EXPECT_EQ(secure->Requests().size(), 6u) << "the redirect was followed";
}

TEST_F(ProviderWindowTest, ACompanyTheServiceLacksIsToldBeforeAnythingIsSent) {
    YJX_SKIP_WITHOUT_TLS_FAKE();
    auto window = StartWith(Secure(ProviderKind::Kuaidi100));
    // Kuaidi100 lacks this courier, so the window refuses before anything is sent.
    Query(*window, "丰达快递", "123456789");
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"当前的查询接口(快递100)不支持查询该快递公司"});
    EXPECT_TRUE(secure->Requests().empty());
}

// Saved under the built-in courier's own code, re-queried with 快递100's, deleted as ever.
TEST_F(ProviderWindowTest, SavingRequeryingAndDeletingWorkWith快递100) {
    YJX_SKIP_WITHOUT_TLS_FAKE();
    secure->Queue(FakeReply::Json(Kuaidi100Answer("已揽收")));
    secure->Queue(FakeReply::Json(Kuaidi100Answer("已签收")));
    auto window = StartWith(Secure(ProviderKind::Kuaidi100));

    // Yes to the save prompt, then the note name that the save asks for next.
    dialogs.answers = {Answer::Yes};
    dialogs.inputs = {QStringLiteral("妈妈的包裹")};
    Query(*window, "汇通快递", "5500012345678");
    EXPECT_EQ(dialogs.Messages(),
              (std::vector<std::string>{"是否保存该单号记录", "保存汇通快递5500012345678成功!"}));
    EXPECT_EQ(Rows(*window->queryPage->resultList), std::vector<std::string>{"2024-05-02 18:00:00|已揽收"});
    // The file keeps the built-in code huitong and gets id 1 in an empty file, whichever provider
    // ran the query.
    EXPECT_EQ(QuerySql(cwd.Path("History.dat"),
                       "SELECT id || '|' || 备注名称 || '|' || 公司名称 || '|' || 公司代码 || '|' || "
                       "快递单号 FROM records"),
              "1|妈妈的包裹|汇通快递|huitong|5500012345678");

    // Re-query from the history page: the same request, 快递100's code for the saved one.
    window->tabs->setCurrentIndex(1);
    window->historyPage->historyList->selectRow(0);
    dialogs.shown.clear();
    // The re-query shows no dialog, switches back to the query tab and puts the company and number
    // into the number box. Its body equals the first one and carries Kuaidi100's own code for this
    // courier.
    ASSERT_TRUE(RequerySelected(*window));
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(window->tabs->currentIndex(), 0);
    EXPECT_EQ(Rows(*window->queryPage->resultList), std::vector<std::string>{"2024-05-02 18:00:00|已签收"});
    EXPECT_EQ(window->queryPage->numberEdit->text(), QStringLiteral("汇通快递    5500012345678"));
    ASSERT_EQ(secure->Bodies().size(), 2u);
    EXPECT_EQ(secure->Bodies()[1], secure->Bodies()[0]);
    EXPECT_NE(secure->Bodies()[1].find("huitongkuaidi"), std::string::npos) << secure->Bodies()[1];

    // A refusal on re-query says why, as the query page does.
    secure->Queue(FakeReply::Json(R"({"result":false,"returnCode":"503","message":"验证签名失败"})"));
    window->tabs->setCurrentIndex(1);
    window->historyPage->historyList->selectRow(0);
    ASSERT_TRUE(RequerySelected(*window));
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"查询失败,请重试!\n验证签名失败"});

    dialogs.shown.clear();
    dialogs.answers = {Answer::Yes};
    window->tabs->setCurrentIndex(1);
    window->historyPage->historyList->selectRow(0);
    // DeleteHistoryRecord asks first. The queued Yes lets it remove the only record from both the
    // file and the list.
    window->historyPage->DeleteHistoryRecord();
    EXPECT_EQ(QuerySql(cwd.Path("History.dat"), "SELECT count(*) FROM records"), "0");
    EXPECT_EQ(window->historyPage->historyList->RowCount(), 0);
    // The save query, the re-query and the refused re-query. Deleting sends nothing.
    EXPECT_EQ(secure->Requests().size(), 3u);
}

// A refresh under 快递100: its state codes decide, and a courier it refuses or does not carry counts as
// failed, keeping the state the parcel had.
TEST_F(ProviderWindowTest, ARefreshWith快递100TakesItsStatesAndCountsRefusalsAsFailed) {
    YJX_SKIP_WITHOUT_TLS_FAKE();
    // Four records whose remark names the outcome each should get. Their state column starts
    // empty.
    AddRecord(1, "签收", "圆通快递", "yuantong", "YT0000000001");
    AddRecord(2, "清关", "EMS快递", "ems", "EA000000002CN");
    AddRecord(3, "拒绝", "中通快递", "zhongtong", "ZT0000000003");
    AddRecord(4, "不支持", "丰达快递", "fengda", "FD0000000004");
    // Answers are keyed by waybill number, so the order in which the refresh sends them does not
    // matter.
    secure->AnswerWhere("YT0000000001", FakeReply::Json(Kuaidi100Answer("快件已到达")));  // state 3
    secure->AnswerWhere(
        "EA000000002CN",
        FakeReply::Json(
            R"({"message":"ok","status":"200","state":"11","data":[{"time":"t","context":"到达海关"}]})"));
    secure->AnswerWhere("ZT0000000003",
                        FakeReply::Json(R"({"result":false,"returnCode":"400","message":"找不到对应公司"})"));
    auto window = StartWith(Secure(ProviderKind::Kuaidi100));
    window->tabs->setCurrentIndex(1);
    // The spy is attached before RefreshAll so that a finished signal emitted early is not missed.
    QSignalSpy finished(window->historyPage->parcelRefresh, &ParcelRefresh::finished);
    window->historyPage->RefreshAll();
    ASSERT_TRUE(finished.wait(30000));
    // State 3 counts as signed. The refusal and the unsupported courier count as failed, and state
    // 11 is neither.
    EXPECT_EQ(window->historyPage->hintLabel->text(), QStringLiteral("刷新完成：1 件已签收，2 件失败"));
    const QAbstractItemModel* model = window->historyPage->historyList->model();
    QStringList states;
    for (int row = 0; row < 4; ++row) states << model->index(row, 5).data().toString();
    // Column 5 is the state: state 11 shows as 清关中, and both failures keep the empty state their
    // records started with.
    EXPECT_EQ(states, (QStringList{u"已签收"_s, u"清关中"_s, QString(), QString()}));
    EXPECT_EQ(secure->Requests().size(), 3u);  // nothing is sent for a courier 快递100 does not carry
}

}  // namespace
}  // namespace yjx
