// Pressing "查询": the checks, the query against the loopback fake, and the results list.
#include <QApplication>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>

#include "app/startup.h"
#include "platform/text/codec.h"
#include "platform/ui/controls.h"
#include "platform/ui/shown_text.h"
#include "support/window_fixture.h"

namespace yjx {
namespace {

using test::FakeReply;

class QueryPageTest : public test::WindowFixture {
protected:
    void SetUp() override {
        test::MakeHistoryFile("History.dat");
        // A successful query goes on to offer saving the number; these tests decline.
        dialogs.answers.assign(8, Answer::No);
    }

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
        window->快递查询页->组合框1->setCurrentIndex(-1);
        if (c.company) SelectCompany(*window, c.company);
        window->快递查询页->快递单号->setText(QString::fromUtf8(c.number));
        window->快递查询页->按钮1->setFocus();
        dialogs.shown.clear();
        window->快递查询页->On按钮1Clicked();
        if (c.message) {
            ASSERT_FALSE(dialogs.shown.empty());
            EXPECT_EQ(GbkToUtf8(dialogs.shown[0].text), c.message);
            EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Error);
            if (std::string(c.message).find("长度") != std::string::npos) {
                EXPECT_EQ(QApplication::focusWidget(), window->快递查询页->快递单号);
            }
        } else {
            ++sent;
            EXPECT_EQ(window->快递查询页->超级列表框1->RowCount(), 1);
        }
        EXPECT_EQ(service.Requests().size(), sent);
    }
    // The blanks went out as typed (escaped only so that the request line stays valid).
    EXPECT_NE(service.Requests().back().find("&nu=%20%20%20%20%20%20&"), std::string::npos);
    EXPECT_NE(service.Requests()[1].find("&nu=" + Gbk("中文字") + "&"), std::string::npos);
}

// What is typed is what is sent, or the user hears why not: no number is cut short on its way.
TEST_F(QueryPageTest, ANumberOver256BytesIsRefusedAndOneOf256IsSentWhole) {
    service.SetDefault(FakeReply::Body("t  d"));
    auto window = Start();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    SelectCompany(*window, "EMS快递");
    QLineEdit* box = window->快递查询页->快递单号;
    const QChar zhong(0x4E2D);  // two bytes in GBK
    struct Case {
        const char* name;
        QString number;
        bool sent;
    };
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
        window->快递查询页->按钮1->setFocus();
        dialogs.shown.clear();
        const std::size_t before = service.Requests().size();
        window->快递查询页->On按钮1Clicked();
        if (c.sent) {
            ASSERT_EQ(service.Requests().size(), before + 1);
            EXPECT_NE(service.Requests().back().find("&nu=" + FromQString(c.number) + "&id="),
                      std::string::npos);
        } else {
            EXPECT_EQ(service.Requests().size(), before);
            EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"快递单号的长度不能超过256"});
            ASSERT_FALSE(dialogs.shown.empty());
            EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Error);
            EXPECT_EQ(QApplication::focusWidget(), box);
        }
        EXPECT_EQ(box->text().size(), c.number.size()) << "the box cut the number";
    }
}

TEST_F(QueryPageTest, TheCompanyCodeFollowsTheEntrysItemValue) {
    service.SetDefault(FakeReply::Body("t  d"));
    auto window = Start();
    window->快递查询页->快递单号->setText(QStringLiteral("EA123456789CN"));
    for (const auto& [name, code] :
         std::vector<std::pair<const char*, std::string>>{{"EMS快递", "ems"},
                                                          {"中邮物流", "zhongyou"},
                                                          {"联昊通物流|快递", "lianhaotong"},
                                                          {"UPS", "ups"}}) {
        SCOPED_TRACE(name);
        SelectCompany(*window, name);
        window->快递查询页->On按钮1Clicked();
        EXPECT_EQ(service.Requests().back().rfind("GET /?com=" + code + "&nu=EA123456789CN&", 0), 0u);
    }
}

TEST_F(QueryPageTest, AnAnswerReplacesTheRowsAndScrollsToTheLast) {
    service.Queue(FakeReply::Body(Answer(40)));
    service.Queue(FakeReply::Body(Answer(3)));
    service.Queue(FakeReply::Body("<html>Not Found</html>", 404));
    service.Queue(FakeReply::Body("t  d\r\n\r\nt2  d2"));
    auto window = Start();
    SelectCompany(*window, "顺丰快递");
    window->快递查询页->快递单号->setText(QStringLiteral("102345678901"));
    window->快递查询页->按钮1->setFocus();
    QWidget* focusBefore = window->focusWidget();

    window->快递查询页->On按钮1Clicked();
    ReportList* list = window->快递查询页->超级列表框1;
    ASSERT_EQ(list->RowCount(), 40);
    const QRect last = list->visualRect(list->model()->index(39, 0));
    EXPECT_TRUE(list->viewport()->rect().contains(last)) << "the last row is not in view";
    EXPECT_FALSE(list->viewport()->rect().intersects(list->visualRect(list->model()->index(0, 0))));

    window->快递查询页->On按钮1Clicked();
    EXPECT_EQ(Rows(*list),
              (std::vector<std::string>{"2013-06-01|step 1", "2013-06-02|step 2", "2013-06-03|step 3"}));
    EXPECT_TRUE(dialogs.Messages() ==
                std::vector<std::string>(dialogs.Messages().size(), "是否保存该单号记录"));

    // Failures keep what was shown: an error page, and an answer broken halfway.
    for (int failure = 0; failure < 2; ++failure) {
        dialogs.shown.clear();
        window->快递查询页->On按钮1Clicked();
        EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"查询失败,请重试!"});
        EXPECT_EQ(list->RowCount(), 3);
    }
    // Nothing else on the window moved.
    EXPECT_EQ(GbkToUtf8(ItemText(window->快递查询页->组合框1, window->快递查询页->组合框1->currentIndex())),
              "顺丰快递");
    EXPECT_EQ(window->快递查询页->快递单号->text(), QStringLiteral("102345678901"));
    EXPECT_EQ(window->focusWidget(), focusBefore);
    EXPECT_EQ(window->选择夹1->currentIndex(), 0);
}

TEST_F(QueryPageTest, ShowingAResultLeavesThePageAsItIs) {
    auto window = Start();
    window->选择夹1->setCurrentIndex(1);
    TrackingResult result{TrackingResult::Outcome::Found, {}, {}};
    AddSteps(result, {{"t1", Gbk("已揽收")}, {"t2", Gbk("已签收")}});
    window->快递查询页->ShowTrackingResult(std::move(result));
    EXPECT_EQ(window->选择夹1->currentIndex(), 1);
    EXPECT_EQ(Rows(*window->快递查询页->超级列表框1), (std::vector<std::string>{"t1|已揽收", "t2|已签收"}));
}

// What a tooltip shows for a text: it takes anything that looks like markup for markup.
QString AsToolTipShows(const QString& tip) {
    return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
}

Text Repeated(const Text& piece, std::size_t times) {
    Text text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// A step of megabytes would be laid out whole at every repaint; the list shows its beginning as
// plain text, and the list's data stays whole.
TEST_F(QueryPageTest, TheResultsListShowsLongTextsShortenedAndMarkupAsText) {
    constexpr std::size_t n = kShownCharacters;
    const QString ellipsis = QStringLiteral("…");
    const QString box = QStringLiteral("📦");  // four bytes in GB18030, two UTF-16 units
    struct Case {
        const char* name;
        Text text;
        QString shown;
    };
    const std::vector<Case> cases = {
        {"short", "t1", QStringLiteral("t1")},
        {"markup", "<h1>BIG</h1><s>12345678</s>", QStringLiteral("<h1>BIG</h1><s>12345678</s>")},
        {"exactly the limit", Text(n, 'a'), QString(n, 'a')},
        {"one character over", Text(n + 1, 'a'), QString(n, 'a') + ellipsis},
        {"four-byte characters", Repeated(FromQString(box), n + 1), box.repeated(n) + ellipsis},
        {"a Chinese line of 10 MB", Repeated(Gbk("中"), 5 << 20), QString(n, QChar(0x4E2D)) + ellipsis},
        {"a line of 10 MB", Text(10 << 20, '1'), QString(n, '1') + ellipsis},
    };
    TrackingResult result{TrackingResult::Outcome::Found, {}, {}};
    for (const auto& c : cases) result.steps.push_back({"t", c.text});
    auto window = Start();
    ReportList* list = window->快递查询页->超级列表框1;
    window->快递查询页->ShowTrackingResult(result);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const int row = static_cast<int>(i);
        const QModelIndex cell = list->model()->index(row, 1);
        EXPECT_EQ(cell.data(Qt::DisplayRole).toString(), cases[i].shown);
        EXPECT_EQ(AsToolTipShows(cell.data(Qt::ToolTipRole).toString()), cases[i].shown);
        EXPECT_TRUE(list->CellText(row, 1) == cases[i].text) << "the list's data was cut";
    }
    // The long rows are the last ones, in view: painting them shows their beginning.
    EXPECT_FALSE(list->viewport()->grab().isNull());
}

TEST_F(QueryPageTest, ASecondPressWhileTheFirstWaitsRunsToItsEndFirst) {
    service.Queue(FakeReply::Body("outer  first press", 200, 800));
    service.Queue(FakeReply::Body("inner  second press"));
    auto window = Start();
    SelectCompany(*window, "EMS快递");
    window->快递查询页->快递单号->setText(QStringLiteral("EA123456789CN"));
    std::vector<std::string> rowsAfterInner;
    QTimer::singleShot(150, window.get(), [&] {
        window->快递查询页->On按钮1Clicked();
        rowsAfterInner = Rows(*window->快递查询页->超级列表框1);
    });
    window->快递查询页->On按钮1Clicked();
    EXPECT_EQ(rowsAfterInner, std::vector<std::string>{"inner|second press"});
    EXPECT_EQ(Rows(*window->快递查询页->超级列表框1), std::vector<std::string>{"outer|first press"});
    EXPECT_EQ(service.Requests().size(), 2u);
}

TEST_F(QueryPageTest, AWaitThatGivesUpIsAFailedQuery) {
    service.SetDefault(FakeReply::Never());
    auto window = Start(300);
    SelectCompany(*window, "EMS快递");
    window->快递查询页->快递单号->setText(QStringLiteral("EA123456789CN"));
    window->快递查询页->On按钮1Clicked();
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"查询失败,请重试!"});
    EXPECT_TRUE(service.WaitForClosedByClient(1, 5000));
}

// Every step would read, but the whole is over the cap once inflated.
TEST_F(QueryPageTest, AnAnswerOverTheSizeCapIsAFailedQueryThatKeepsTheRows) {
    service.Queue(FakeReply::Body(Answer(2)));
    service.Queue(FakeReply::Encoded(Answer(5000), "gzip"));
    TrackingSettings tracking = Tracking();
    tracking.fetch.maxBodyBytes = 1 << 16;
    MainWindow window(dialogs, tracking);
    window.OnCreated();
    window.show();
    SelectCompany(window, "EMS快递");
    window.快递查询页->快递单号->setText(QStringLiteral("EA123456789CN"));
    window.快递查询页->On按钮1Clicked();
    ASSERT_EQ(window.快递查询页->超级列表框1->RowCount(), 2);
    dialogs.shown.clear();
    window.快递查询页->On按钮1Clicked();
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"查询失败,请重试!"});
    EXPECT_EQ(Rows(*window.快递查询页->超级列表框1),
              (std::vector<std::string>{"2013-06-01|step 1", "2013-06-02|step 2"}));
}

TEST_F(QueryPageTest, ClosingTheWindowWhileAQueryWaitsEndsTheProgramQuietly) {
    service.SetDefault(FakeReply::Never());
    bool queryReturned = false;
    const int rc = RunProgram(
        *qApp, dialogs,
        [&](MainWindow& window) {
            SelectCompany(window, "EMS快递");
            window.快递查询页->快递单号->setText(QStringLiteral("EA123456789CN"));
            QTimer::singleShot(0, &window, [&] {
                window.快递查询页->On按钮1Clicked();
                queryReturned = true;
            });
            QTimer::singleShot(300, &window, &QWidget::close);
        },
        Tracking(60000));
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(queryReturned);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Messages().front();
    EXPECT_TRUE(service.WaitForClosedByClient(1, 5000));
}

}  // namespace
}  // namespace yjx
