// The courier chosen from the number: by its format as it is typed or pasted while no courier was
// picked by hand, and by 快递100's own detection when "查询" is pressed without one.
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "support/tracking_answer.h"
#include "support/window_fixture.h"

namespace yjx {
namespace {

using test::FakeReply;

// The 快递100 key carried by the settings; the detection request is expected to send it as the key
// parameter.
constexpr char kKey[] = "kYpL0ng5ecretKey";

class CourierChoiceTest : public test::WindowFixture {
protected:
    void SetUp() override {
        test::MakeHistoryFile("History.dat");
        // Eight No answers cover the save offers that a test's found parcels may raise.
        dialogs.answers.assign(8, Answer::No);  // no saving
    }

    std::unique_ptr<MainWindow> StartFocused(const TrackingSettings& settings) {
        // The window is filled, shown and made active before it is returned, so key clicks reach
        // the focused widgets.
        auto window = std::make_unique<MainWindow>(dialogs, settings);
        window->OnCreated();
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return window;
    }

    static std::string Selected(MainWindow& window) {
        return window.queryPage->companySelector->currentText().toStdString();
    }
    // Types the number into an emptied box, as a user would.
    static void Type(MainWindow& window, const QString& number) {
        window.queryPage->numberEdit->clear();
        QTest::keyClicks(window.queryPage->numberEdit, number);
    }
    // Pastes it whole into an emptied box: a number typed passes through every shorter one.
    static void Paste(MainWindow& window, const QString& number) {
        window.queryPage->numberEdit->clear();
        QApplication::clipboard()->setText(number);
        window.queryPage->numberEdit->paste();
    }
};

TEST_F(CourierChoiceTest, ATypedOrPastedNumberWhoseFormatNamesACourierSelectsIt) {
    auto window = StartFocused(Tracking());
    struct Case {
        const char* number;
        const char* selected;  // after typing it, with 顺丰快递 selected before
    };
    // Each case is pasted whole after 顺丰快递 is selected again, so only the selector's value after
    // the paste is checked. Near misses are one character short or long, have a wrong prefix or
    // suffix, or contain an inner space; leading and trailing spaces still match.
    const std::vector<Case> cases = {
        {"SF1234567890123", "顺丰快递"},
        {"yt123456789012", "圆通快递"},
        {"DPK123456789012", "德邦物流"},
        {"ea123456789cn", "EMS快递"},
        {"1Z999AA10123456784", "UPS"},
        {"GD123456785WW", "TNT快递"},
        {"  SF123456789012  ", "顺丰快递"},
        // Near misses leave the selector as it is.
        {"SF12345678901", "顺丰快递"},
        {"YT12345678901234", "顺丰快递"},
        {"DPK12345678901", "顺丰快递"},
        {"EA12345678CN", "顺丰快递"},
        {"EA123456789US", "顺丰快递"},
        {"RA123456789CN", "顺丰快递"},
        {"1Z999AA1012345678", "顺丰快递"},
        {"773058962040428", "顺丰快递"},
        {"SF 123456789012", "顺丰快递"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        SelectCompany(*window, "顺丰快递");  // as the program sets it: no choice of the user's
        Paste(*window, QString::fromUtf8(c.number));
        EXPECT_EQ(Selected(*window), c.selected);
    }
    // Typed, the courier is there once the number is whole.
    Type(*window, QStringLiteral("EA123456789CN"));
    // Typing passes through every shorter prefix, and the selector ends on the courier that the
    // whole number names.
    EXPECT_EQ(Selected(*window), "EMS快递");
    // Set by the program (a re-query's "公司名称    快递单号"): not read.
    window->queryPage->numberEdit->setText(QStringLiteral("SF1234567890123"));
    // setText emits no textEdited, so the EMS choice stays.
    EXPECT_EQ(Selected(*window), "EMS快递");
}

TEST_F(CourierChoiceTest, ACourierPickedByHandIsNeverChanged) {
    auto window = StartFocused(Tracking());
    Type(*window, QStringLiteral("SF1234567890123"));
    ASSERT_EQ(Selected(*window), "顺丰快递");
    // The user picks another one with the keyboard, as with the mouse.
    window->queryPage->companySelector->setFocus();
    // Key_Down on the focused selector changes the entry as a user's choice does, which sets
    // handPicked_ for the rest of the test.
    QTest::keyClick(window->queryPage->companySelector, Qt::Key_Down);
    const std::string picked = Selected(*window);
    ASSERT_NE(picked, "顺丰快递");
    for (const char* number : {"YT123456789012", "EA123456789CN", "SF1234567890123"}) {
        Type(*window, QString::fromUtf8(number));
        EXPECT_EQ(Selected(*window), picked) << number;
    }
    ASSERT_TRUE(PressQuery(*window));
    ASSERT_EQ(service.Requests().size(), 1u);
    // The request carries the number typed last, even though its format names another courier.
    EXPECT_NE(service.Requests()[0].find("&nu=SF1234567890123&"), std::string::npos);
}

class DetectionTest : public CourierChoiceTest {
protected:
    void SetUp() override {
        CourierChoiceTest::SetUp();
        // The fake HTTPS service is made only when a TLS fake is available; the tests that use it
        // skip otherwise.
        if (test::HaveTlsFake()) secure.emplace(test::TestTls());
    }
    TrackingSettings Kuaidi100() const {
        // Points the 快递100 provider at the fake's host, with the test key, a customer id and the
        // test CA certificates, so the TLS connection verifies.
        TrackingSettings settings{QString::fromStdString(secure->Host()), {}};
        settings.provider = ProviderKind::Kuaidi100;
        settings.secret = kKey;
        settings.customer = "C0FFEE0123456789";
        settings.fetch.caCertificates = test::TestCaCertificates();
        return settings;
    }
    // Presses "查询" with no courier selected.
    void PressWithoutCourier(MainWindow& window, const char* number) {
        window.queryPage->companySelector->setCurrentIndex(-1);
        window.queryPage->numberEdit->setText(QString::fromUtf8(number));
        // Messages from earlier cases are cleared, so each check sees only the current press.
        dialogs.shown.clear();
        EXPECT_TRUE(PressQuery(window));
    }
    std::optional<test::FakeTrackingService> secure;
};

TEST_F(DetectionTest, OneCourierFrom快递100SelectsItAndTheQueryGoesOn) {
    YJX_SKIP_WITHOUT_TLS_FAKE();
    // One detected code, zhongtong: the number's query goes on with it, first a GET for detection,
    // then a POST whose body names that code.
    secure->AnswerWhere("GET /autonumber/auto?",
                        FakeReply::Json(R"([{"lengthPre":15,"comCode":"zhongtong","name":"中通快递"}])"));
    secure->SetDefault(FakeReply::Json(
        R"({"message":"ok","status":"200","state":"0","data":[{"time":"2024-05-02 18:00:00","context":"运输中"}]})"));
    auto window = StartFocused(Kuaidi100());
    PressWithoutCourier(*window, "773058962040428");
    EXPECT_EQ(Selected(*window), "中通快递");
    EXPECT_EQ(Rows(*window->queryPage->resultList), std::vector<std::string>{"2024-05-02 18:00:00|运输中"});
    ASSERT_EQ(secure->Requests().size(), 2u);
    EXPECT_EQ(secure->Requests()[0], std::string("GET /autonumber/auto?num=773058962040428&key=") + kKey +
                                         " HTTP/1.1\r\nHost: " + secure->Host() +
                                         "\r\nAccept-Encoding: gzip, deflate\r\nUser-Agent: "
                                         "youjixing/1.0\r\nAccept: application/json\r\n\r\n");
    EXPECT_EQ(secure->Requests()[1].rfind("POST /poll/query.do HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(secure->Bodies()[1].find("zhongtong"), std::string::npos);
}

TEST_F(DetectionTest, NoneSeveralOrARefusalAsksForACourierWith快递100sReason) {
    YJX_SKIP_WITHOUT_TLS_FAKE();
    struct Case {
        const char* number;
        const char* answer;
        const char* message;
    };
    // Two codes, none, a code the selector lacks, a refusal with 快递100's message, and a refusal
    // without one, for which the program supplies its own reason with the code. Each leaves the
    // selector empty.
    const std::vector<Case> cases = {
        {"100000000001", R"([{"comCode":"zhongtong"},{"comCode":"yuantong"}])", "请选择快递后再进行查询"},
        {"100000000002", R"([])", "请选择快递后再进行查询"},
        {"100000000003", R"([{"comCode":"nosuchcourier"}])", "请选择快递后再进行查询"},
        {"100000000004", R"({"returnCode":"601","message":"POLL:KEY已过期"})",
         "请选择快递后再进行查询\nPOLL:KEY已过期"},
        {"100000000005", R"({"returnCode":"601"})",
         "请选择快递后再进行查询\n快递100 账号未开通单号识别(代码 601)"},
    };
    for (const Case& c : cases)
        secure->AnswerWhere(std::string("num=") + c.number + "&", FakeReply::Json(c.answer));
    secure->SetDefault(FakeReply::Json(
        R"({"message":"ok","status":"200","state":"0","data":[{"time":"2024-05-02 18:00:00","context":"运输中"}]})"));
    auto window = StartFocused(Kuaidi100());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        PressWithoutCourier(*window, c.number);
        EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(window->queryPage->companySelector->currentIndex(), -1);
    }
    // Only the detections went out.
    EXPECT_EQ(secure->Requests().size(), cases.size());
    // A number whose format names its courier needs no detection; a number too short is not asked.
    PressWithoutCourier(*window, "SF1234567890123");
    EXPECT_EQ(Selected(*window), "顺丰快递");
    EXPECT_EQ(secure->Requests().back().rfind("POST /poll/query.do", 0), 0u);
    window->queryPage->companySelector->setCurrentIndex(-1);
    window->queryPage->numberEdit->setText(QStringLiteral("12345"));
    dialogs.shown.clear();
    // "12345" is five bytes and fails the length limit, so no detection is sent.
    window->queryPage->QueryClicked();
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"请选择快递后再进行查询"});
    // The five detections plus the one query POSTed for the SF number.
    EXPECT_EQ(secure->Requests().size(), cases.size() + 1);
}

TEST_F(DetectionTest, OtherServicesAskForACourierAsBefore) {
    // The fixture's default settings use a service that does not detect couriers, so the press
    // asks the user and sends nothing.
    auto window = StartFocused(Tracking());
    window->queryPage->companySelector->setCurrentIndex(-1);
    window->queryPage->numberEdit->setText(QStringLiteral("773058962040428"));
    window->queryPage->QueryClicked();
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"请选择快递后再进行查询"});
    EXPECT_TRUE(service.Requests().empty());
}

}  // namespace
}  // namespace yjx
