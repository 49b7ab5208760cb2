// Pressing "查询": the checks, the query against the loopback fake, and the results list.
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>

#include "app/startup.h"
#include "platform/text/gbk.h"
#include "platform/text/shown_text.h"
#include "platform/widgets/controls.h"
#include "support/window_fixture.h"

namespace yjx {
namespace {

using test::FakeReply;

// Each test gets a loopback fake service (service) and recorded dialogs (dialogs) from the
// fixture. Start() opens the window against that fake.
class QueryPageTest : public test::WindowFixture {
protected:
    // Eight No answers are more than any test here needs; the most is four successful queries.
    // Each answer declines one save prompt.
    void SetUp() override {
        test::MakeHistoryFile("History.dat");
        // A successful query goes on to offer saving the number; these tests decline.
        dialogs.answers.assign(8, Answer::No);
    }

    // Line(3) is "2013-06-03  step 3". The two blanks split a line into time and step, which shows
    // as the row "2013-06-03|step 3".
    std::string Line(int i) const { return "2013-06-0" + std::to_string(i) + "  step " + std::to_string(i); }
    std::string Answer(int lines) const {
        std::string body;
        for (int i = 1; i <= lines; ++i) body += Line(i) + "\r\n";
        return body;
    }
};

TEST_F(QueryPageTest, ChecksTheSelectionFirstThenTheLengthInBytes) {
    service.SetDefault(FakeReply::Body("t  d"));
    auto window = Start();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    struct Case {
        const char* company;  // nullptr: none selected
        const char* number;
        const char* message;  // nullptr: the query is sent
    };
    // The selection is checked before the number. Length counts GBK bytes and must exceed 5: "中文"
    // is 4 bytes and refused, "中文字" is 6 and sent. Six blanks are sent too, so the number is not
    // trimmed.
    const std::vector<Case> cases = {
        {nullptr, "", "请选择快递后再进行查询"},
        {nullptr, "EA123456789CN", "请选择快递后再进行查询"},
        {"EMS快递", "12345", "快递单号的长度必须大于5"},
        {"EMS快递", "中文", "快递单号的长度必须大于5"},
        {"EMS快递", "123456", nullptr},
        {"EMS快递", "中文字", nullptr},
        {"EMS快递", "      ", nullptr},
    };
    std::size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // Index -1 clears the selection left by the previous case.
        window->queryPage->companySelector->setCurrentIndex(-1);
        if (c.company) SelectCompany(*window, c.company);
        window->queryPage->numberEdit->setText(QString::fromUtf8(c.number));
        // Focus starts on the button, so a length refusal can be seen moving it back to the number
        // box.
        window->queryPage->queryButton->setFocus();
        dialogs.shown.clear();
        // QueryClicked is called directly for refusals, since they show their message without
        // sending anything.
        if (c.message) {
            window->queryPage->QueryClicked();
            ASSERT_FALSE(dialogs.shown.empty());
            EXPECT_EQ((dialogs.shown[0].text).toStdString(), c.message);
            EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Error);
            if (std::string(c.message).find("长度") != std::string::npos) {
                EXPECT_EQ(QApplication::focusWidget(), window->queryPage->numberEdit);
            }
        } else {
            ASSERT_TRUE(PressQuery(*window));
            ++sent;
            EXPECT_EQ(window->queryPage->resultList->RowCount(), 1);
        }
        // The running count proves that refused cases sent nothing.
        EXPECT_EQ(service.Requests().size(), sent);
    }
    // The blanks went out as typed (escaped only so that the request line stays valid).
    EXPECT_NE(service.Requests().back().find("&nu=%20%20%20%20%20%20&"), std::string::npos);
    // Requests()[1] is the second query sent, the "中文字" case. Its number appears as raw GBK bytes,
    // not percent-escaped.
    EXPECT_NE(service.Requests()[1].find("&nu=" + gbk::Encode(u"中文字").toStdString() + "&"),
              std::string::npos);
}

// What is typed is what is sent, or the user hears why not: no number is cut short on its way.
TEST_F(QueryPageTest, ANumberOver256BytesIsRefusedAndOneOf256IsSentWhole) {
    service.SetDefault(FakeReply::Body("t  d"));
    auto window = Start();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    SelectCompany(*window, "EMS快递");
    QLineEdit* box = window->queryPage->numberEdit;
    const QChar zhong(0x4E2D);  // two bytes in GBK
    struct Case {
        const char* name;
        QString number;
        bool sent;
    };
    // 256 bytes is the most that is accepted, counted in GBK: 128 Chinese characters are 256 and
    // pass, while 127 of them plus three digits are 254 + 3 = 257 and fail. The 40000-character
    // case also checks that the box does not truncate text set into it.
    const std::vector<Case> cases = {
        {"256 bytes", QString(256, '1'), true},
        {"257 bytes", QString(257, '1'), false},
        {"128 Chinese characters are 256 bytes", QString(128, zhong), true},
        {"127 Chinese characters and 3 digits are 257 bytes", QString(127, zhong) + QStringLiteral("123"),
         false},
        {"more than a line edit usually holds", QString(40000, '1'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        box->setText(c.number);
        window->queryPage->queryButton->setFocus();
        dialogs.shown.clear();
        const std::size_t before = service.Requests().size();
        if (c.sent) {
            ASSERT_TRUE(PressQuery(*window));
            ASSERT_EQ(service.Requests().size(), before + 1);
            // The whole encoded number sits between "&nu=" and "&id=", so nothing was cut on the
            // way.
            EXPECT_NE(service.Requests().back().find("&nu=" + gbk::Encode(c.number).toStdString() + "&id="),
                      std::string::npos);
        } else {
            window->queryPage->QueryClicked();
            EXPECT_EQ(service.Requests().size(), before);
            EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"快递单号的长度不能超过256"});
            ASSERT_FALSE(dialogs.shown.empty());
            EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Error);
            // A refusal puts focus back in the number box.
            EXPECT_EQ(QApplication::focusWidget(), box);
        }
        EXPECT_EQ(box->text().size(), c.number.size()) << "the box cut the number";
    }
}

TEST_F(QueryPageTest, TheCompanyCodeFollowsTheEntrysItemValue) {
    service.SetDefault(FakeReply::Body("t  d"));
    auto window = Start();
    window->queryPage->numberEdit->setText(QStringLiteral("EA123456789CN"));
    // Each entry's code must begin the request line. rfind(..., 0) == 0 is a prefix test. The
    // entry with a bar shows that the code comes from the item value, not from the shown name.
    for (const auto& [name, code] :
         std::vector<std::pair<const char*, std::string>>{{"EMS快递", "ems"},
                                                          {"中邮物流", "zhongyou"},
                                                          {"联昊通物流|快递", "lianhaotong"},
                                                          {"UPS", "ups"}}) {
        SCOPED_TRACE(name);
        SelectCompany(*window, name);
        ASSERT_TRUE(PressQuery(*window));
        EXPECT_EQ(service.Requests().back().rfind("GET /?com=" + code + "&nu=EA123456789CN&", 0), 0u);
    }
}

TEST_F(QueryPageTest, AnAnswerReplacesTheRowsAndScrollsToTheLast) {
    // Four answers in order: 40 lines, 3 lines, a 404 page, and a body whose empty line breaks it.
    // The last two are the failures pressed in the loop below.
    service.Queue(FakeReply::Body(Answer(40)));
    service.Queue(FakeReply::Body(Answer(3)));
    service.Queue(FakeReply::Body("<html>Not Found</html>", 404));
    service.Queue(FakeReply::Body("t  d\r\n\r\nt2  d2"));
    auto window = Start();
    SelectCompany(*window, "顺丰快递");
    window->queryPage->numberEdit->setText(QStringLiteral("102345678901"));
    window->queryPage->queryButton->setFocus();
    QWidget* focusBefore = window->focusWidget();

    ASSERT_TRUE(PressQuery(*window));
    ReportList* list = window->queryPage->resultList;
    ASSERT_EQ(list->RowCount(), 40);
    // After 40 rows the list has scrolled to the end: the last row lies in the viewport and the
    // first does not.
    const QRect last = list->visualRect(list->model()->index(39, 0));
    EXPECT_TRUE(list->viewport()->rect().contains(last)) << "the last row is not in view";
    EXPECT_FALSE(list->viewport()->rect().intersects(list->visualRect(list->model()->index(0, 0))));

    ASSERT_TRUE(PressQuery(*window));
    EXPECT_EQ(Rows(*list),
              (std::vector<std::string>{"2013-06-01|step 1", "2013-06-02|step 2", "2013-06-03|step 3"}));
    // Every message so far is the save prompt, which SetUp's answers decline.
    EXPECT_TRUE(dialogs.Messages() ==
                std::vector<std::string>(dialogs.Messages().size(), "是否保存该单号记录"));

    // Failures keep what was shown: an error page, and an answer broken halfway.
    for (int failure = 0; failure < 2; ++failure) {
        dialogs.shown.clear();
        // The 404 and then the broken body each fail, and the three rows from the second answer
        // stay.
        ASSERT_TRUE(PressQuery(*window));
        EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"查询失败,请重试!"});
        EXPECT_EQ(list->RowCount(), 3);
    }
    // Nothing else on the window moved.
    EXPECT_EQ(window->queryPage->companySelector->currentText(), QStringLiteral("顺丰快递"));
    EXPECT_EQ(window->queryPage->numberEdit->text(), QStringLiteral("102345678901"));
    EXPECT_EQ(window->focusWidget(), focusBefore);
    EXPECT_EQ(window->tabs->currentIndex(), 0);
}

// A step of megabytes would be laid out whole at every repaint; the list shows its beginning as
// plain text.
TEST_F(QueryPageTest, TheResultsListShowsLongTextsShortenedAndMarkupAsText) {
    // kShownCharacters is the longest step the list shows. Longer ones are cut to that many UTF-16
    // units plus an ellipsis.
    constexpr qsizetype n = kShownCharacters;
    const QString ellipsis = QStringLiteral("…");
    const QString box = QStringLiteral("📦");  // four bytes in GB18030, two UTF-16 units
    struct Case {
        const char* name;
        QString text;
        QString shown;
    };
    // The cut counts UTF-16 units: n + 1 four-byte characters are 2n + 2 units, so the row shows
    // n/2 of them (n units) and the ellipsis. Markup appears exactly as sent.
    const std::vector<Case> cases = {
        {"short", QStringLiteral("t1"), QStringLiteral("t1")},
        {"markup", QStringLiteral("<h1>BIG</h1><s>12345678</s>"),
         QStringLiteral("<h1>BIG</h1><s>12345678</s>")},
        {"exactly the limit", QString(n, 'a'), QString(n, 'a')},
        {"one character over", QString(n + 1, 'a'), QString(n, 'a') + ellipsis},
        {"four-byte characters", box.repeated(n + 1), box.repeated(n / 2) + ellipsis},
        // Within the answer's size cap together.
        {"a Chinese line of 400 KB", QString(200000, QChar(0x4E2D)), QString(n, QChar(0x4E2D)) + ellipsis},
        {"a line of 300 KB", QString(300000, '1'), QString(n, '1') + ellipsis},
    };
    QByteArray body;
    // All cases go in one body, one GBK line each, so row i of the list matches case i, and column
    // 1 holds the step.
    for (const auto& c : cases) body += "t  " + gbk::Encode(c.text) + "\r\n";
    service.SetDefault(FakeReply::Body(body.toStdString()));
    auto window = Start();
    SelectCompany(*window, "EMS快递");
    window->queryPage->numberEdit->setText(QStringLiteral("EA123456789CN"));
    ASSERT_TRUE(PressQuery(*window));
    ReportList* list = window->queryPage->resultList;
    ASSERT_EQ(list->RowCount(), static_cast<int>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(list->model()->index(static_cast<int>(i), 1).data().toString(), cases[i].shown);
    }
    // The long rows are the last ones, in view: painting them shows their beginning.
    EXPECT_FALSE(list->viewport()->grab().isNull());
}

// The window stays live while a query waits: a second press supersedes the first, whose transfer
// stops and whose answer is neither shown nor offered for saving.
TEST_F(QueryPageTest, ASecondPressWhileTheFirstWaitsSupersedesIt) {
    // The first request is never answered and the second is answered at once.
    service.Queue(FakeReply::Never());
    service.Queue(FakeReply::Body("second  press"));
    auto window = Start();
    QSignalSpy finished(window->queryPage, &QueryPage::queryFinished);
    SelectCompany(*window, "EMS快递");
    window->queryPage->numberEdit->setText(QStringLiteral("EA123456789CN"));
    // Called directly, unlike PressQuery, so the test goes on while the first query waits.
    window->queryPage->QueryClicked();
    ASSERT_TRUE(service.WaitForRequests(1, 5000));
    // The button stays enabled, which is what lets a second press happen.
    EXPECT_TRUE(window->queryPage->queryButton->isEnabled());
    window->queryPage->numberEdit->setText(QStringLiteral("EA987654321CN"));
    ASSERT_TRUE(PressQuery(*window));
    // The client itself must close the first connection, not leave it to hang.
    EXPECT_TRUE(service.WaitForClosedByClient(1, 5000)) << "the first press's transfer went on";
    EXPECT_EQ(Rows(*window->queryPage->resultList), std::vector<std::string>{"second|press"});
    EXPECT_EQ(service.Requests().size(), 2u);
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"是否保存该单号记录"});
    // One queryFinished only: the superseded query emits nothing when it ends.
    EXPECT_EQ(finished.size(), 1);
}

// A number kept in History.dat by another program is held to the limits a typed one meets, and the
// user hears the same.
TEST_F(QueryPageTest, ARequeryIsHeldToTheLimitsOfATypedNumber) {
    service.SetDefault(FakeReply::Body("t  d"));
    auto window = Start();
    struct Case {
        const char* name;
        QString number;
        const char* message;  // nullptr: the query is sent
    };
    // 50,004 characters gets the same message as 257 bytes. Requery runs the checks the query page
    // runs on a typed number.
    const std::vector<Case> cases = {
        {"5 bytes", QStringLiteral("12345"), "快递单号的长度必须大于5"},
        {"50,004 characters", QString(50004, '1'), "快递单号的长度不能超过256"},
        {"257 bytes", QString(257, '1'), "快递单号的长度不能超过256"},
        {"256 bytes", QString(256, '1'), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.shown.clear();
        const std::size_t before = service.Requests().size();
        if (c.message) {
            // A refusal returns at once without sending. The accepted case below waits on
            // queryFinished instead.
            window->queryPage->Requery(QStringLiteral("EMS快递"), QStringLiteral("ems"), c.number);
            EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{c.message});
            ASSERT_FALSE(dialogs.shown.empty());
            EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Error);
            EXPECT_EQ(service.Requests().size(), before);
        } else {
            QSignalSpy finished(window->queryPage, &QueryPage::queryFinished);
            window->queryPage->Requery(QStringLiteral("EMS快递"), QStringLiteral("ems"), c.number);
            ASSERT_TRUE(finished.wait(30000));
            EXPECT_EQ(service.Requests().size(), before + 1);
            // The number box shows the company name, four blanks and the number, the same form the
            // history page's re-query produces.
            EXPECT_EQ(window->queryPage->numberEdit->text(), QStringLiteral("EMS快递    ") + c.number);
        }
    }
}

// Every step would read, but the whole is over the cap once inflated.
TEST_F(QueryPageTest, AnAnswerOverTheSizeCapIsAFailedQueryThatKeepsTheRows) {
    service.Queue(FakeReply::Body(Answer(2)));
    service.Queue(FakeReply::Encoded(Answer(60000), "gzip"));  // over 1 MiB once inflated
    auto window = Start();
    SelectCompany(*window, "EMS快递");
    window->queryPage->numberEdit->setText(QStringLiteral("EA123456789CN"));
    ASSERT_TRUE(PressQuery(*window));
    // Two rows from the first answer. The compressed second answer must then fail without touching
    // them.
    ASSERT_EQ(window->queryPage->resultList->RowCount(), 2);
    dialogs.shown.clear();
    ASSERT_TRUE(PressQuery(*window));
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"查询失败,请重试!"});
    EXPECT_EQ(Rows(*window->queryPage->resultList),
              (std::vector<std::string>{"2013-06-01|step 1", "2013-06-02|step 2"}));
}

TEST_F(QueryPageTest, ClosingTheWindowWhileAQueryWaitsEndsTheProgramQuietly) {
    service.SetDefault(FakeReply::Never());
    // RunProgram runs the whole program with this start-up callback. The close is posted through
    // the event loop while the request still hangs.
    const int rc = RunProgram(
        *qApp, dialogs,
        [&](MainWindow& window) {
            SelectCompany(window, "EMS快递");
            window.queryPage->numberEdit->setText(QStringLiteral("EA123456789CN"));
            window.queryPage->QueryClicked();
            ASSERT_TRUE(service.WaitForRequests(1, 5000));
            QTimer::singleShot(0, &window, &QWidget::close);
        },
        Tracking());
    // Exit code 0 and no dialog at all; the waiting query is not reported as a failure.
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Messages().front();
    EXPECT_TRUE(service.WaitForClosedByClient(1, 5000));
}

// The window going away stops its transfers at once; it waits for no server.
TEST_F(QueryPageTest, DestroyingTheWindowWhileAQueryWaitsStopsItsTransfer) {
    service.SetDefault(FakeReply::Never());
    auto window = Start();
    SelectCompany(*window, "EMS快递");
    window->queryPage->numberEdit->setText(QStringLiteral("EA123456789CN"));
    window->queryPage->QueryClicked();
    ASSERT_TRUE(service.WaitForRequests(1, 5000));
    // Resetting the pointer destroys the window, which must close its connection; the fake sees it
    // closed within five seconds.
    window.reset();
    EXPECT_TRUE(service.WaitForClosedByClient(1, 5000));
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Messages().front();
}

}  // namespace
}  // namespace yjx
