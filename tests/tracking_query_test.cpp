// Building the query, the request as it reaches the service, and reading its answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <QElapsedTimer>

#include "platform/text/codec.h"
#include "support/fake_tracking_service.h"
#include "tracking/tracking_answer.h"
#include "tracking/tracking_service.h"

namespace yjx {
namespace {

using test::FakeReply;
using test::FakeTrackingService;

constexpr char kKey[] = "0123456789ABCDEF0123456789ABCDEF";

TextArray Times(const std::vector<TrackingStep>& steps) {
    TextArray times;
    for (const auto& step : steps) times.emplace_back(step.time);
    return times;
}

TextArray Descriptions(const std::vector<TrackingStep>& steps) {
    TextArray descriptions;
    for (const auto& step : steps) descriptions.emplace_back(step.description);
    return descriptions;
}

TrackingSettings Settings(const std::string& host, int idleWaitMs = 5000, const Text& key = kKey) {
    TrackingSettings settings{host, key, {}};
    settings.fetch.idleWaitMs = idleWaitMs;
    return settings;
}

TEST(TrackingUrl, FillsTheTemplateInOrderAndInsertsValuesAsTheyAre) {
    struct Case {
        const char* name;
        Text code, number, key;
        std::string url;
    };
    const Text zhong = Gbk("中");
    const std::vector<Case> cases = {
        {"plain", "ems", "EA123456789CN", "KEY",
         "http://example.test/?com=ems&nu=EA123456789CN&id=KEY&type=text"},
        {"blanks, ampersand and Chinese go unescaped", "ems", "a b&c" + zhong, "KEY",
         "http://example.test/?com=ems&nu=a b&c" + zhong + "&id=KEY&type=text"},
        {"[id] inside the number gets the key too", "ems", "12[id]34", "KEY",
         "http://example.test/?com=ems&nu=12KEY34&id=KEY&type=text"},
        {"[com] inside the number stays: its step has run", "ems", "[com]123", "KEY",
         "http://example.test/?com=ems&nu=[com]123&id=KEY&type=text"},
        // 0x81 0x5B is one GBK character whose second byte is '['.
        {"no match starts on a trailing byte", "ems", "\x81[id]", "KEY",
         "http://example.test/?com=ems&nu=\x81[id]&id=KEY&type=text"},
        {"empty values remove their placeholders", "", "", "", "http://example.test/?com=&nu=&id=&type=text"},
        // A typed '%' is a percent sign, not the start of an escape.
        {"'%' in the number is a percent sign", "ems", "a%20b%", "KEY",
         "http://example.test/?com=ems&nu=a%2520b%25&id=KEY&type=text"},
        {"'%' in the key is left to the key", "ems", "1", "K%",
         "http://example.test/?com=ems&nu=1&id=K%&type=text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TrackingService service(Settings("example.test", 5000, c.key));
        EXPECT_EQ(service.QueryUrl(c.code, c.number), c.url);
    }
}

TEST(TrackingUrl, TheBuiltInKeyIsTheDefaultAndTheHostASetting) {
    const TrackingSettings builtIn = BuiltInTrackingSettings();
    EXPECT_EQ(builtIn.accessKey, "7C3B95E2A0D4F6183B7E29C0D5A1F4E8");
    EXPECT_FALSE(builtIn.host.empty());
    EXPECT_EQ(builtIn.fetch.idleWaitMs, 90000);
    EXPECT_EQ(builtIn.fetch.connectTimeoutMs, 90000);
    EXPECT_EQ(builtIn.fetch.receiveTimeoutMs, 90000);
    EXPECT_EQ(builtIn.fetch.maxBodyBytes, std::size_t{64} << 20);
}

TEST(TrackingAnswer, ParsesWellFormedAnswersAndRejectsEverythingElse) {
    struct Case {
        const char* name;
        std::string body;
        bool ok;
        TextArray times, descriptions;  // what the arrays hold afterwards, success or not
    };
    using std::string_literals::operator""s;
    const std::vector<Case> cases = {
        {"one line with CR LF",
         "2013-06-09 06:09  " + Gbk("已签收") + "\r\n",
         true,
         {"2013-06-09 06:09"},
         {Gbk("已签收")}},
        {"two lines without a final CR LF", "t1  d1\r\nt2  d2", true, {"t1", "t2"}, {"d1", "d2"}},
        {"two lines with a final CR LF", "t1  d1\r\nt2  d2\r\n", true, {"t1", "t2"}, {"d1", "d2"}},
        {"empty body", "", false, {}, {}},
        {"NUL first", "\0t  d"s, false, {}, {}},
        {"bytes after a NUL are ignored", "t  d\0garbage"s, true, {"t"}, {"d"}},
        {"no two blanks", "t d", false, {}, {}},
        {"description with two blanks", "t  d  e", false, {}, {}},
        {"blank line between steps", "t1  d1\r\n\r\nt2  d2", false, {"t1"}, {"d1"}},
        {"leading two blanks give an empty time", "  d", true, {""}, {"d"}},
        {"three blanks keep one in the description", "t   d", true, {"t"}, {" d"}},
        {"four blanks make three members", "t    d", false, {}, {}},
        {"two blanks at the end add no third member", "t  d  ", true, {"t"}, {"d"}},
        {"a time alone is one member", "t  ", false, {}, {}},
        {"LF alone stays inside a step", "t  d\ne", true, {"t"}, {"d\ne"}},
        {"an HTML error page", "<html><body>Not Found</body></html>", false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TrackingStep> steps;
        EXPECT_EQ(ParseTrackingAnswer(c.body, steps), c.ok);
        EXPECT_EQ(Times(steps), c.times);
        EXPECT_EQ(Descriptions(steps), c.descriptions);
    }
}

// The lines of an answer, and the two members of each, as the splitting functions make them.
bool SplitAnswer(std::string_view body, TextArray& times, TextArray& descriptions) {
    const std::string_view text = body.substr(0, body.find('\0'));
    if (text.empty()) return false;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = FindText(text, "\r\n", start);
        const TextArray parts =
            Split(text.substr(start, end == std::string_view::npos ? end : end - start), "  ");
        if (parts.size() != 2) return false;
        times.push_back(parts[0]);
        descriptions.push_back(parts[1]);
        if (end == std::string_view::npos) break;
        start = end + 2;
    }
    return true;
}

TEST(TrackingAnswer, ReadsEveryBodyAsSplittingByLinesAndTwoBlanksWould) {
    // Few symbols, so that separators, line ends and double-byte characters meet in every way.
    static constexpr char kSymbols[] = {'t', ' ', ' ', '\r', '\n', '\x81', '\xB0', '\xFF', '\0'};
    std::mt19937 random(11);
    for (int round = 0; round < 20000; ++round) {
        std::string body(random() % 24, 't');
        for (char& c : body) c = kSymbols[random() % sizeof kSymbols];
        std::vector<TrackingStep> read{{"old", "old"}};
        TextArray times{"old"}, descriptions{"old"};
        ASSERT_EQ(ParseTrackingAnswer(body, read), SplitAnswer(body, times, descriptions))
            << testing::PrintToString(body);
        ASSERT_EQ(Times(read), times) << testing::PrintToString(body);
        ASSERT_EQ(Descriptions(read), descriptions) << testing::PrintToString(body);
    }
}

// Long answers of mostly well-formed lines, read whole and in pieces as they would arrive: lines
// cross the 64-byte blocks the reader looks at, and double-byte characters meet separators and line
// ends on either side of a block's edge.
TEST(TrackingAnswer, ReadsLongAnswersInAnyPiecesAsSplittingWould) {
    static constexpr char kMemberSymbols[] = {'t', 't', 't', '\x81', '\xB0', '\xFF', ' ', '\n', '\r'};
    std::mt19937 random(12);
    const auto member = [&] {
        std::string text(random() % 12, 't');
        for (char& c : text) c = kMemberSymbols[random() % sizeof kMemberSymbols];
        return text;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string body;
        const int lines = 1 + static_cast<int>(random() % 40);
        for (int line = 0; line < lines; ++line) {
            body += member() + "  " + member();
            if (line + 1 < lines || random() % 2) body += "\r\n";
        }
        if (random() % 8 == 0) body.insert(random() % body.size(), 1, '\0');
        SCOPED_TRACE(testing::PrintToString(body));

        TextArray times, descriptions;
        const bool expected = SplitAnswer(body, times, descriptions);
        std::vector<TrackingStep> whole;
        ASSERT_EQ(ParseTrackingAnswer(body, whole), expected);
        ASSERT_EQ(Times(whole), times);
        ASSERT_EQ(Descriptions(whole), descriptions);

        // The reader is handed all that has come each time, however the answer was cut up.
        TrackingAnswerLines lines_;
        for (std::size_t arrived = 0; arrived < body.size();) {
            arrived = std::min(body.size(), arrived + 1 + random() % 150);
            lines_.ReadArrived(std::string_view(body).substr(0, arrived));
        }
        std::vector<TrackingStep> pieces;
        ASSERT_EQ(lines_.Finish(body, pieces), expected);
        ASSERT_EQ(Times(pieces), times);
        ASSERT_EQ(Descriptions(pieces), descriptions);
    }
}

TEST(TrackingAnswer, StepsAddedLaterLeaveEarlierOnesWhole) {
    TrackingResult result;
    AddSteps(result, {{"t1", Gbk("已揽收")}});
    const std::weak_ptr<const std::string> first = result.text;
    AddSteps(result, {{"t2", Gbk("派送中")}, {"", Gbk("已签收")}});
    // Every step now lives in the one text the result holds; the first one is not needed any more.
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(Times(result.steps), (TextArray{"t1", "t2", ""}));
    EXPECT_EQ(Descriptions(result.steps), (TextArray{Gbk("已揽收"), Gbk("派送中"), Gbk("已签收")}));
}

TEST(TrackingAnswer, AppendsToWhatTheCallerHolds) {
    std::vector<TrackingStep> steps{{"old", "old"}};
    EXPECT_TRUE(ParseTrackingAnswer("t  d", steps));
    EXPECT_EQ(Times(steps), (TextArray{"old", "t"}));
}

std::string ExpectedHead(const std::string& host, const std::string& target) {
    const std::string url = "http://" + host + target;
    return "GET " + target + " HTTP/1.1\r\n" + "Host: " + host +
           "\r\n"
           "User-Agent: Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727) "
           "CometHTTP\r\n"
           "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
           "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n"
           "Referer: " +
           url +
           "\r\n"
           "Accept-Language: zh-cn\r\n"
           "Accept-Encoding: gzip, deflate\r\n"
           "\r\n";
}

TEST(TrackingRequest, GoesOutByteForByteWithTheFiveHeaderLines) {
    FakeTrackingService fake;
    fake.SetDefault(FakeReply::Body("t  d"));
    TrackingService service(Settings(fake.Host()));
    struct Case {
        const char* name;
        Text number;
        std::string target;
    };
    const Text chinese = Gbk("顺丰");
    const std::vector<Case> cases = {
        {"plain number", "EA123456789CN",
         "/?com=ems&nu=EA123456789CN&id=" + std::string(kKey) + "&type=text"},
        // Blanks would make the request line invalid, so only they (and the like) are escaped; the
        // decoded value is still the number as typed.
        {"blanks, ampersand, Chinese and [id]", "A B&C" + chinese + "[id]",
         "/?com=ems&nu=A%20B&C" + chinese + std::string(kKey) + "&id=" + kKey + "&type=text"},
        {"CR LF cannot add a header line", "123456\r\nX-Evil: 1",
         "/?com=ems&nu=123456%0D%0AX-Evil:%201&id=" + std::string(kKey) + "&type=text"},
        {"'#' would cut the URL", "123#456", "/?com=ems&nu=123%23456&id=" + std::string(kKey) + "&type=text"},
        // A typed "a%20b" must not reach the service as the typed "a b" does.
        {"'%' goes out as a percent sign", "a%20b%",
         "/?com=ems&nu=a%2520b%25&id=" + std::string(kKey) + "&type=text"},
        {"'%' next to an escaped byte", "%\r%%",
         "/?com=ems&nu=%25%0D%25%25&id=" + std::string(kKey) + "&type=text"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(service.TrackingQuery("ems", cases[i].number).Found());
        ASSERT_TRUE(fake.WaitForRequests(i + 1, 2000));
        EXPECT_EQ(fake.Requests()[i], ExpectedHead(fake.Host(), cases[i].target));
    }
}

TEST(TrackingRequest, ReadsAnyStatusAndDecodesCompressedAnswers) {
    FakeTrackingService fake;
    TrackingService service(Settings(fake.Host()));
    struct Case {
        const char* name;
        FakeReply reply;
        bool ok;
        const char* reason;  // part of why it failed
    };
    const std::string answer = "2013-06-09  " + Gbk("已签收") + "\r\n2013-06-10  " + Gbk("派送中");
    const std::vector<Case> cases = {
        {"error status with a valid body", FakeReply::Body(answer, 500), true, ""},
        {"error status with an error page", FakeReply::Body("<html>404</html>", 404), false, "HTTP 404"},
        {"empty body", FakeReply::Body(""), false, "HTTP 200"},
        {"gzip", FakeReply::Encoded(answer, "gzip"), true, ""},
        {"deflate", FakeReply::Encoded(answer, "deflate"), true, ""},
        {"connection reset", FakeReply::Reset(), false, "transfer failed: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.Queue(c.reply);
        const TrackingResult result = service.TrackingQuery("ems", "123456");
        EXPECT_EQ(result.Found(), c.ok);
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
        if (c.ok) {
            EXPECT_EQ(Descriptions(result.steps), (TextArray{Gbk("已签收"), Gbk("派送中")}));
        } else {
            EXPECT_TRUE(result.steps.empty());
        }
    }
}

// A body is held in memory whole, so one without end, or a small one that inflates enormously, must
// fail the query as soon as it passes the cap instead of growing until the program dies.
// An answer of many pieces is read while it arrives, into a buffer that may move as it grows; it
// must come to what reading it whole gives.
TEST(TrackingRequest, ALongAnswerReadsAsItWouldWhole) {
    FakeTrackingService fake;
    TrackingService service(Settings(fake.Host()));
    std::string answer;
    for (int i = 0; i < 40000; ++i)
        answer +=
            "2013-06-09 12:00:" + std::to_string(i) + "  " + Gbk("快件已到达") + std::to_string(i) + "\r\n";
    std::string broken = answer;
    broken.insert(answer.size() / 2, "  ");  // one line in the middle gets a third member
    std::string cut = answer;
    cut[answer.size() / 3] = '\0';
    struct Case {
        const char* name;
        FakeReply reply;
        std::string_view read;  // what ParseTrackingAnswer must agree with
    };
    const std::vector<Case> cases = {
        {"with its length", FakeReply::Body(answer), answer},
        {"without a length", FakeReply::Unannounced(answer), answer},
        {"compressed", FakeReply::Encoded(answer, "gzip"), answer},
        {"a broken line in the middle", FakeReply::Unannounced(broken), broken},
        {"a NUL a third of the way", FakeReply::Body(cut), cut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TrackingStep> expected;
        const bool ok = ParseTrackingAnswer(c.read, expected);
        fake.Queue(c.reply);
        const TrackingResult result = service.TrackingQuery("ems", "123456");
        ASSERT_EQ(result.Found(), ok) << result.reason;
        if (!ok) continue;
        EXPECT_GT(expected.size(), 10000u);
        EXPECT_EQ(Times(result.steps), Times(expected));
        EXPECT_EQ(Descriptions(result.steps), Descriptions(expected));
    }
}

TEST(TrackingRequest, ABodyOverTheCapAfterDecodingFailsTheQuery) {
    constexpr std::size_t kCap = 4096;
    FakeTrackingService fake;
    TrackingSettings settings = Settings(fake.Host());
    settings.fetch.maxBodyBytes = kCap;
    TrackingService service(settings);
    // One step whose description fills the body to `size` bytes.
    const auto answerOf = [](std::size_t size) { return "t  " + std::string(size - 3, 'd'); };
    const std::string bomb(8 << 20, '0');  // compresses to a few kilobytes
    struct Case {
        const char* name;
        FakeReply reply;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"plain, exactly the cap", FakeReply::Body(answerOf(kCap)), true},
        {"plain, one byte over", FakeReply::Body(answerOf(kCap + 1)), false},
        {"gzip, exactly the cap once inflated", FakeReply::Encoded(answerOf(kCap), "gzip"), true},
        {"gzip, one byte over once inflated", FakeReply::Encoded(answerOf(kCap + 1), "gzip"), false},
        {"gzip bomb", FakeReply::Encoded(bomb, "gzip"), false},
        {"deflate bomb", FakeReply::Encoded(bomb, "deflate"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.Queue(c.reply);
        const TrackingResult result = service.TrackingQuery("ems", "123456");
        EXPECT_EQ(result.Found(), c.ok) << result.reason;
        if (c.ok) {
            ASSERT_EQ(result.steps.size(), 1u);
            EXPECT_EQ(result.steps[0].description.size(), kCap - 3);
        } else {
            EXPECT_EQ(result.outcome, TrackingResult::Outcome::Failed);
            EXPECT_NE(result.reason.find("body too large"), std::string::npos) << result.reason;
            EXPECT_TRUE(result.steps.empty());
        }
    }
}

TEST(TrackingRequest, AnEndlessBodyIsCutOffAtTheCapNotAtTheEndOfTheWait) {
    FakeTrackingService fake;
    fake.SetDefault(FakeReply::Endless("2013-06-09 06:09  step\r\n"));
    TrackingSettings settings = Settings(fake.Host(), 10000);
    settings.fetch.maxBodyBytes = 1 << 20;
    TrackingService service(settings);
    const TrackingResult result = service.TrackingQuery("ems", "123456");
    EXPECT_EQ(result.outcome, TrackingResult::Outcome::Failed);
    EXPECT_NE(result.reason.find("body too large"), std::string::npos) << result.reason;
    EXPECT_TRUE(fake.WaitForClosedByClient(1, 5000)) << "the transfer went on after the cap";
}

TEST(TrackingRequest, FollowsRedirectsButNotForever) {
    FakeTrackingService fake;
    TrackingService service(Settings(fake.Host()));
    fake.Queue(FakeReply::Redirect("/moved?x=1"));
    fake.Queue(FakeReply::Body("t  d"));
    EXPECT_TRUE(service.TrackingQuery("ems", "123456").Found());
    ASSERT_EQ(fake.Requests().size(), 2u);
    EXPECT_EQ(fake.Requests()[1].substr(0, 20), "GET /moved?x=1 HTTP/");

    // A redirect to itself fails the query instead of spinning.
    fake.SetDefault(FakeReply::Redirect("/loop"));
    EXPECT_FALSE(service.TrackingQuery("ems", "123456").Found());
    EXPECT_LE(fake.Requests().size(), 2u + 1u + 10u);
}

TEST(TrackingRequest, KeepsCookiesForTheRun) {
    FakeTrackingService fake;
    TrackingService service(Settings(fake.Host()));
    FakeReply first = FakeReply::Body("t  d");
    first.extraHeaders = "Set-Cookie: session=abc; Path=/\r\n";
    fake.Queue(first);
    fake.SetDefault(FakeReply::Body("t  d"));
    ASSERT_TRUE(service.TrackingQuery("ems", "123456").Found());
    ASSERT_TRUE(service.TrackingQuery("ems", "123456").Found());
    ASSERT_EQ(fake.Requests().size(), 2u);
    EXPECT_EQ(fake.Requests()[0].find("Cookie:"), std::string::npos);
    EXPECT_NE(fake.Requests()[1].find("\r\nCookie: session=abc\r\n"), std::string::npos)
        << fake.Requests()[1];
}

TEST(TrackingRequest, AWaitThatGivesUpCancelsTheTransfer) {
    FakeTrackingService fake;
    fake.SetDefault(FakeReply::Never());
    TrackingService service(Settings(fake.Host(), 300));
    QElapsedTimer clock;
    clock.start();
    const TrackingResult result = service.TrackingQuery("ems", "123456");
    EXPECT_EQ(result.outcome, TrackingResult::Outcome::Failed);
    EXPECT_EQ(result.reason, "no answer within the wait");
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_TRUE(fake.WaitForClosedByClient(1, 5000)) << "the abandoned transfer kept its connection";
}

TEST(TrackingRequest, ASlowAnswerWithinTheWaitArrives) {
    FakeTrackingService fake;
    fake.SetDefault(FakeReply::Body("t  d", 200, 400));
    TrackingService service(Settings(fake.Host(), 2000));
    EXPECT_EQ(Times(service.TrackingQuery("ems", "123456").steps), TextArray{"t"});
}

TEST(TrackingRequest, NobodyListeningFails) {
    std::string host;
    {
        FakeTrackingService gone;
        host = gone.Host();
    }
    TrackingService service(Settings(host));
    const TrackingResult result = service.TrackingQuery("ems", "123456");
    EXPECT_FALSE(result.Found());
    EXPECT_NE(result.reason.find("onnect"), std::string::npos) << result.reason;
}

}  // namespace
}  // namespace yjx
