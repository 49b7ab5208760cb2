// Building the query, the request as it reaches the service, reading its answer, and what a failed
// query leaves in the log.
#include <gtest/gtest.h>

#include <QByteArrayList>
#include <QSet>
#include <QSignalSpy>
#include <map>
#include <random>

#include "platform/text/gbk.h"
#include "support/fake_tracking_service.h"
#include "support/log_capture.h"
#include "support/qt_print.h"
#include "support/split_answer.h"
#include "support/tracking_answer.h"
#include "tracking/classic_answer.h"
#include "tracking/classic_provider.h"
#include "tracking/tracking_service.h"
#include "tracking_build_settings.h"

namespace yjx {
namespace {

using namespace Qt::StringLiterals;
using test::FakeReply;
using test::FakeTrackingService;

// Access key passed to every service built through Settings; the request, log and shown-step
// checks below look for this exact text or its pieces, such as the lowercased "89abcdef01", so
// those expectations follow it.
constexpr char kKey[] = "0123456789ABCDEF0123456789ABCDEF";

// Lets expected answer bytes be written from readable Chinese, the encoding the service's answers
// and URL values arrive in.
QByteArray Gbk(const QString& text) {
    return gbk::Encode(text);
}

// Flattens the steps to their times in order, so a whole answer compares against one QStringList;
// no steps gives an empty list.
QStringList Times(const QList<TrackingStep>& steps) {
    QStringList times;
    for (const auto& step : steps) times.append(step.time);
    return times;
}

// Same as Times, for the description of each step, kept in step order.
QStringList Descriptions(const QList<TrackingStep>& steps) {
    QStringList descriptions;
    for (const auto& step : steps) descriptions.append(step.description);
    return descriptions;
}

// Each member as the reader must hand it over: its bytes decoded as GBK.
QStringList Decoded(const QByteArrayList& members) {
    // The case tables give expected members as GBK bytes, while the reader hands over QStrings;
    // decoding here puts both sides in the same form.
    QStringList texts;
    for (const QByteArray& member : members) texts.append(gbk::Decode(member));
    return texts;
}

// Points a service at a given host, normally the fake's, with the test key unless a case passes
// another; the host is a std::string because the fake reports it that way.
TrackingSettings Settings(const std::string& host, const QString& key = QString::fromLatin1(kKey)) {
    return {QString::fromStdString(host), key};
}

TEST(TrackingUrl, FillsTheTemplateInOrderAndInsertsValuesAsTheyAreInGbk) {
    // The cases show the placeholders filled one after another, [com] then [nu] then [id]. For
    // example, code "[nu]" becomes "[nu]" after the first step and then "123" with the number,
    // while a "[com]" typed into the number arrives too late to be filled. Values go in as GBK
    // bytes with no URL escaping, apart from '%' in the number.
    struct Case {
        const char* name;
        QString code, number, key;
        QByteArray url;
    };
    const std::vector<Case> cases = {
        {"plain", u"ems"_s, u"EA123456789CN"_s, u"KEY"_s,
         "http://example.test/?com=ems&nu=EA123456789CN&id=KEY&type=text"},
        {"blanks, ampersand and Chinese go unescaped", u"ems"_s, u"a b&c中"_s, u"KEY"_s,
         "http://example.test/?com=ems&nu=a b&c\xD6\xD0&id=KEY&type=text"},
        {"a character outside GBK goes as its GB18030 bytes", u"ems"_s, u"1😀"_s, u"KEY"_s,
         "http://example.test/?com=ems&nu=1\x94\x39\xFC\x36&id=KEY&type=text"},
        {"[id] inside the number gets the key too", u"ems"_s, u"12[id]34"_s, u"KEY"_s,
         "http://example.test/?com=ems&nu=12KEY34&id=KEY&type=text"},
        {"[com] inside the number stays: its step has run", u"ems"_s, u"[com]123"_s, u"KEY"_s,
         "http://example.test/?com=ems&nu=[com]123&id=KEY&type=text"},
        {"[nu] inside the code gets the number", u"[nu]"_s, u"123"_s, u"KEY"_s,
         "http://example.test/?com=123&nu=123&id=KEY&type=text"},
        // 0x81 0x5B is one GBK character whose second byte is '['.
        {"a character whose second byte is '[' starts no placeholder", u"ems"_s, gbk::Decode("\x81[id]"),
         u"KEY"_s, "http://example.test/?com=ems&nu=\x81[id]&id=KEY&type=text"},
        {"empty values remove their placeholders", u""_s, u""_s, u""_s,
         "http://example.test/?com=&nu=&id=&type=text"},
        // A typed '%' is a percent sign, not the start of an escape.
        {"'%' in the number is a percent sign", u"ems"_s, u"a%20b%"_s, u"KEY"_s,
         "http://example.test/?com=ems&nu=a%2520b%25&id=KEY&type=text"},
        {"'%' in the key is left to the key", u"ems"_s, u"1"_s, u"K%"_s,
         "http://example.test/?com=ems&nu=1&id=K%&type=text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClassicQueryUrl(u"example.test"_s, c.key, c.code, c.number), c.url);
    }
}

// The defaults come from the build settings, so that a build configured with another key passes too.
TEST(TrackingUrl, TheBuiltInKeyAndHostAreTheBuildSettings) {
    // Key and host are compared with the generated build constants rather than literals. The fetch
    // limits are fixed here: 90000 ms for each timeout and 1 << 20 = 1048576 bytes for the body
    // cap.
    const TrackingSettings builtIn = BuiltInTrackingSettings();
    EXPECT_EQ(builtIn.provider, ProviderKind::Classic);
    EXPECT_EQ(builtIn.accessKey, QString::fromLatin1(kTrackingAccessKey));
    EXPECT_EQ(builtIn.host, QString::fromLatin1(kTrackingHost));
    EXPECT_FALSE(builtIn.host.isEmpty());
    EXPECT_EQ(builtIn.fetch.connectTimeoutMs, 90000);
    EXPECT_EQ(builtIn.fetch.receiveTimeoutMs, 90000);
    EXPECT_EQ(builtIn.fetch.maxBodyBytes, std::size_t{1} << 20);
    EXPECT_TRUE(builtIn.fetch.caCertificates.isEmpty());
}

TEST(ClassicAnswer, ReadsWellFormedAnswersAndRejectsEverythingElse) {
    struct Case {
        const char* name;
        QByteArray body;
        bool ok;
        QByteArrayList times, descriptions;  // GBK
    };
    // An answer is lines joined by CR LF, each a time, two blanks and a description. The cases
    // agree with splitting on two blanks and dropping one empty trailing member. "t   d" splits
    // into "t" and " d". "t    d" gives "t", "" and "d" and is refused. "t    " gives "t", "" and
    // "" and keeps "t" and "". "t  " leaves "t" alone and is refused. A GBK lead byte takes the
    // next byte with it, and a digit after it takes two more.
    const std::vector<Case> cases = {
        {"one line with CR LF",
         "2013-06-09 06:09  " + Gbk(u"已签收"_s) + "\r\n",
         true,
         {"2013-06-09 06:09"},
         {Gbk(u"已签收"_s)}},
        {"two lines without a final CR LF", "t1  d1\r\nt2  d2", true, {"t1", "t2"}, {"d1", "d2"}},
        {"two lines with a final CR LF", "t1  d1\r\nt2  d2\r\n", true, {"t1", "t2"}, {"d1", "d2"}},
        {"empty body", "", false, {}, {}},
        {"NUL first", QByteArray("\0t  d", 5), false, {}, {}},
        {"bytes after a NUL are ignored", QByteArray("t  d\0garbage", 12), true, {"t"}, {"d"}},
        {"no two blanks", "t d", false, {}, {}},
        {"description with two blanks", "t  d  e", false, {}, {}},
        {"blank line between steps", "t1  d1\r\n\r\nt2  d2", false, {}, {}},
        {"a lone CR LF is an empty line", "\r\n", false, {}, {}},
        {"leading two blanks give an empty time", "  d", true, {""}, {"d"}},
        {"three blanks keep one in the description", "t   d", true, {"t"}, {" d"}},
        {"four blanks make three members", "t    d", false, {}, {}},
        {"two blanks at the end add no third member", "t  d  ", true, {"t"}, {"d"}},
        {"four blanks at the end leave an empty description", "t    ", true, {"t"}, {""}},
        {"a time alone is one member", "t  ", false, {}, {}},
        {"LF alone stays inside a step", "t  d\ne", true, {"t"}, {"d\ne"}},
        {"CR alone stays inside a step", "t  d\re", true, {"t"}, {"d\re"}},
        {"an HTML error page", "<html><body>Not Found</body></html>", false, {}, {}},
        // A lead byte takes the byte after it along, whatever that byte is.
        {"a blank after a lead byte is the character's", "t\x81   d", true, {"t\x81 "}, {"d"}},
        {"so is a CR", "t  d\x81\r\nx", true, {"t"}, {"d\x81\r\nx"}},
        {"0x80 and 0xFF start no character",
         "t\x80  d\xFF\r\ne\xFF  f",
         true,
         {"t\x80", "e\xFF"},
         {"d\xFF", "f"}},
        {"a four-byte character", "\x81\x30\x81\x30  d", true, {"\x81\x30\x81\x30"}, {"d"}},
        {"a lead byte and a digit take two more bytes along",
         "t\x81\x30  \x30  d",
         true,
         {"t\x81\x30  \x30"},
         {"d"}},
        {"a lead byte cut off at the end", "t  d\x81", true, {"t"}, {"d\x81"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QList<TrackingStep>> steps = ReadClassicAnswer(c.body);
        // ASSERT ends the test at the first case whose success differs, so *steps is never read
        // from an empty optional; refused cases carry no lists.
        ASSERT_EQ(steps.has_value(), c.ok);
        if (!steps) continue;
        EXPECT_EQ(Times(*steps), Decoded(c.times));
        EXPECT_EQ(Descriptions(*steps), Decoded(c.descriptions));
    }
}

// Checks ReadClassicAnswer against test::SplitAnswer, the tests' own reading of the same body, on
// success and on every time and description. The body is printed on failure so a random input can
// be replayed by hand.
void ExpectReadAsSplit(const QByteArray& body) {
    const std::optional<QList<TrackingStep>> read = ReadClassicAnswer(body);
    const std::optional<QList<TrackingStep>> split = test::SplitAnswer(body);
    ASSERT_EQ(read.has_value(), split.has_value()) << testing::PrintToString(body);
    if (!read) return;
    ASSERT_EQ(Times(*read), Times(*split)) << testing::PrintToString(body);
    ASSERT_EQ(Descriptions(*read), Descriptions(*split)) << testing::PrintToString(body);
}

TEST(ClassicAnswer, ReadsEveryBodyAsSplittingByLinesAndTwoBlanksWould) {
    // Few symbols, so that separators, line ends and GBK characters of every size meet in every way.
    static constexpr char kSymbols[] = {'t', ' ', ' ', '\r', '\n', '\x81', '\xB0', '\xFF', '\x80', '0', '\0'};
    // A fixed seed draws the same 20000 bodies on every run, so a failure repeats; random() % 24
    // gives lengths 0 to 23, including the empty body.
    std::mt19937 random(11);
    for (int round = 0; round < 20000; ++round) {
        // The 't' fill is overwritten on the next line; only the length matters.
        QByteArray body(static_cast<qsizetype>(random() % 24), 't');
        for (char& c : body) c = kSymbols[random() % sizeof kSymbols];
        ExpectReadAsSplit(body);
    }
}

// Long answers of mostly well-formed lines, where GBK characters meet separators and line ends.
TEST(ClassicAnswer, ReadsLongAnswersAsSplittingWould) {
    // No NUL here, so lines stay mostly readable; NUL is added to the whole body below instead.
    static constexpr char kMemberSymbols[] = {'t', 't', 't', '\x81', '\xB0', '\xFF', '0', ' ', '\n', '\r'};
    std::mt19937 random(12);
    const auto member = [&] {
        QByteArray text(static_cast<qsizetype>(random() % 12), 't');
        for (char& c : text) c = kMemberSymbols[random() % sizeof kMemberSymbols];
        return text;
    };
    for (int round = 0; round < 3000; ++round) {
        QByteArray body;
        // One to forty lines, from 1 + random() % 40.
        const int lines = 1 + static_cast<int>(random() % 40);
        for (int line = 0; line < lines; ++line) {
            body += member() + "  " + member();
            // Every line but the last ends in CR LF, and the last does half the time, so answers
            // with and without a final line end are both read.
            if (line + 1 < lines || random() % 2) body += "\r\n";
        }
        // One body in eight gets a NUL at a position in [0, size). The body is never empty, since
        // each line holds at least "  ", so the modulo is safe.
        if (random() % 8 == 0) body.insert(static_cast<qsizetype>(random() % body.size()), '\0');
        ExpectReadAsSplit(body);
    }
}

// The exact head the service must send: request line, Host, then the fixed header lines in this
// order, with Referer repeating the request's own full URL and an empty line closing the head. Any
// change to the service's headers must be mirrored here.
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
    // Every case gets the same one-step answer, so each query is found and only the request bytes
    // differ.
    fake.SetDefault(FakeReply::Body("t  d"));
    TrackingService service(Settings(fake.Host()));
    struct Case {
        const char* name;
        QString number;
        std::string target;
    };
    const std::string key = kKey;
    // Only bytes that would break the request line or cut the URL are escaped: blank to %20, CR LF
    // to %0D%0A, '#' to %23, and '%' to %25. '&', "[id]" and GBK bytes go as they are. Tracing
    // "a%20b%": each '%' becomes "%25", giving "a%2520b%25", so the service decodes back to the
    // number as typed.
    const std::vector<Case> cases = {
        {"plain number", u"EA123456789CN"_s, "/?com=ems&nu=EA123456789CN&id=" + key + "&type=text"},
        // Blanks would make the request line invalid, so only they (and the like) are escaped; the
        // decoded value is still the number as typed.
        {"blanks, ampersand, Chinese and [id]", u"A B&C顺丰[id]"_s,
         "/?com=ems&nu=A%20B&C\xCB\xB3\xB7\xE1" + key + "&id=" + key + "&type=text"},
        {"CR LF cannot add a header line", u"123456\r\nX-Evil: 1"_s,
         "/?com=ems&nu=123456%0D%0AX-Evil:%201&id=" + key + "&type=text"},
        {"'#' would cut the URL", u"123#456"_s, "/?com=ems&nu=123%23456&id=" + key + "&type=text"},
        // A typed "a%20b" must not reach the service as the typed "a b" does.
        {"'%' goes out as a percent sign", u"a%20b%"_s, "/?com=ems&nu=a%2520b%25&id=" + key + "&type=text"},
        {"'%' next to an escaped byte", u"%\r%%"_s, "/?com=ems&nu=%25%0D%25%25&id=" + key + "&type=text"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(test::AnswerTo(service, u"ems"_s, cases[i].number).Found());
        // The fake keeps every request of the run in order, so case i waits for i + 1 requests in
        // all and compares the newest.
        ASSERT_TRUE(fake.WaitForRequests(i + 1, 2000));
        EXPECT_EQ(fake.Requests()[i], ExpectedHead(fake.Host(), cases[i].target));
    }
}

TEST(TrackingRequest, FailsOnAnErrorStatusAndDecodesCompressedAnswers) {
    FakeTrackingService fake;
    TrackingService service(Settings(fake.Host()));
    struct Case {
        const char* name;
        FakeReply reply;
        bool ok;
        QString reason;  // part of why it failed
    };
    const std::string answer =
        ("2013-06-09  " + Gbk(u"已签收"_s) + "\r\n2013-06-10  " + Gbk(u"派送中"_s)).toStdString();
    // Status and body are judged separately. 500 fails even with a body that reads as steps, while
    // 203 counts as success. An empty body under 200 fails with a reason naming the status. gzip
    // and deflate bodies must read as the plain answer does.
    const std::vector<Case> cases = {
        // A proxy's or server's error page is no answer, even one that reads as lines of steps.
        {"error status with a valid body", FakeReply::Body(answer, 500), false,
         u"HTTP 500: an error status"_s},
        {"a 2xx other than 200", FakeReply::Body(answer, 203), true, u""_s},
        {"error status with an error page", FakeReply::Body("<html>404</html>", 404), false, u"HTTP 404"_s},
        {"empty body", FakeReply::Body(""), false, u"HTTP 200"_s},
        {"gzip", FakeReply::Encoded(answer, "gzip"), true, u""_s},
        {"deflate", FakeReply::Encoded(answer, "deflate"), true, u""_s},
        {"connection reset", FakeReply::Reset(), false, u"transfer failed: "_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.Queue(c.reply);
        const TrackingResult result = test::AnswerTo(service, u"ems"_s, u"123456"_s);
        EXPECT_EQ(result.Found(), c.ok);
        EXPECT_TRUE(result.reason.contains(c.reason)) << result.reason.toStdString();
        if (c.ok) {
            EXPECT_EQ(Times(result.steps), (QStringList{u"2013-06-09"_s, u"2013-06-10"_s}));
            EXPECT_EQ(Descriptions(result.steps), (QStringList{u"已签收"_s, u"派送中"_s}));
            // The plain-text answer gives no state: the latest step's, the last line's, is read.
            EXPECT_EQ(result.state, u"派件中"_s);
        } else {
            // A failed query carries neither steps nor state, whatever the body held.
            EXPECT_TRUE(result.steps.isEmpty());
            EXPECT_TRUE(result.state.isEmpty());
        }
    }
}

// However it came, a long answer reads as the same bytes read directly do.
TEST(TrackingRequest, ALongAnswerReadsAsItsBytesDo) {
    FakeTrackingService fake;
    TrackingService service(Settings(fake.Host()));
    // Each line is at most 17 + 5 + 2 + 10 + 5 + 2 = 41 bytes, about 820000 for 20000 lines, which
    // stays under the 1048576-byte cap.
    QByteArray answer;
    // Near the size cap, as 20,000 steps are.
    for (int i = 0; i < 20000; ++i)
        answer += "2013-06-09 12:00:" + QByteArray::number(i) + "  " + Gbk(u"快件已到达"_s) +
                  QByteArray::number(i) + "\r\n";
    QByteArray broken = answer;
    broken.insert(answer.size() / 2, "  ");  // one line in the middle gets a third member
    QByteArray cut = answer;
    cut[answer.size() / 3] = '\0';
    struct Case {
        const char* name;
        FakeReply reply;
        QByteArray read;  // what ReadClassicAnswer must agree with
    };
    const std::vector<Case> cases = {
        {"with its length", FakeReply::Body(answer.toStdString()), answer},
        {"without a length", FakeReply::Unannounced(answer.toStdString()), answer},
        {"compressed", FakeReply::Encoded(answer.toStdString(), "gzip"), answer},
        {"a broken line in the middle", FakeReply::Unannounced(broken.toStdString()), broken},
        {"a NUL a third of the way", FakeReply::Body(cut.toStdString()), cut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected result comes from reading the received bytes directly, so the broken and
        // cut cases need not state whether they read; only the transport must not change the
        // reading.
        const std::optional<QList<TrackingStep>> expected = ReadClassicAnswer(c.read);
        fake.Queue(c.reply);
        const TrackingResult result = test::AnswerTo(service, u"ems"_s, u"123456"_s);
        // The reason is printed on a mismatch, since it tells which stage refused the body.
        ASSERT_EQ(result.Found(), expected.has_value()) << result.reason.toStdString();
        if (!expected) continue;
        EXPECT_GT(expected->size(), 10000);
        EXPECT_EQ(Times(result.steps), Times(*expected));
        EXPECT_EQ(Descriptions(result.steps), Descriptions(*expected));
    }
}

TEST(TrackingRequest, ABodyOverTheCapAfterDecodingFailsTheQuery) {
    constexpr std::size_t kCap = 1 << 20;
    FakeTrackingService fake;
    TrackingService service(Settings(fake.Host()));
    ASSERT_EQ(FetchOptions().maxBodyBytes, kCap);
    // One step whose description fills the body to `size` bytes.
    const auto answerOf = [](std::size_t size) { return "t  " + std::string(size - 3, 'd'); };
    // 8 << 20 is eight times the cap, so only a limit applied after inflating can stop it.
    const std::string bomb(8 << 20, '0');  // compresses to a few kilobytes
    struct Case {
        const char* name;
        FakeReply reply;
        bool ok;
    };
    // The cap is inclusive and counts decoded bytes: exactly kCap passes and kCap + 1 fails, both
    // plain and after gzip.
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
        const TrackingResult result = test::AnswerTo(service, u"ems"_s, u"123456"_s);
        EXPECT_EQ(result.Found(), c.ok) << result.reason.toStdString();
        if (c.ok) {
            ASSERT_EQ(result.steps.size(), 1);
            // kCap - 3 = 1048573 characters, all ASCII 'd', so decoding does not change the count.
            EXPECT_EQ(result.steps[0].description.size(), static_cast<qsizetype>(kCap - 3));
        } else {
            EXPECT_EQ(result.outcome, TrackingResult::Outcome::Failed);
            EXPECT_TRUE(result.reason.contains(u"body too large"_s)) << result.reason.toStdString();
            EXPECT_TRUE(result.steps.isEmpty());
        }
    }
}

TEST(TrackingRequest, AnEndlessBodyIsCutOffAtTheCapNotAtTheEndOfTheWait) {
    FakeTrackingService fake;
    // The reply never ends, so only the size cap, not a timeout, can finish the query.
    fake.SetDefault(FakeReply::Endless("2013-06-09 06:09  step\r\n"));
    TrackingService service(Settings(fake.Host()));
    const TrackingResult result = test::AnswerTo(service, u"ems"_s, u"123456"_s);
    EXPECT_EQ(result.outcome, TrackingResult::Outcome::Failed);
    EXPECT_TRUE(result.reason.contains(u"body too large"_s)) << result.reason.toStdString();
    // The client must close the connection itself once the cap is hit; five seconds is far shorter
    // than the 90-second receive timeout.
    EXPECT_TRUE(fake.WaitForClosedByClient(1, 5000)) << "the transfer went on after the cap";
}

// The URL carries the key: a redirect is followed only to the same scheme, host and port, which
// have the key already.
TEST(TrackingRequest, FollowsRedirectsOnTheSameHostOnlyAndNotForever) {
    FakeTrackingService fake;
    TrackingService service(Settings(fake.Host()));
    // A relative Location is resolved against the same host and followed.
    fake.Queue(FakeReply::Redirect("/moved?x=1"));
    fake.Queue(FakeReply::Body("t  d"));
    EXPECT_TRUE(test::AnswerTo(service, u"ems"_s, u"123456"_s).Found());
    ASSERT_EQ(fake.Requests().size(), 2u);
    // 20 characters is exactly "GET ", the 10-character target and " HTTP/", so the followed
    // request uses the redirect's path and query.
    EXPECT_EQ(fake.Requests()[1].substr(0, 20), "GET /moved?x=1 HTTP/");
    // An absolute Location naming the same scheme, host and port is followed too, here with 301.
    fake.Queue(FakeReply::Redirect("http://" + fake.Host() + "/moved", 301));
    fake.Queue(FakeReply::Body("t  d"));
    EXPECT_TRUE(test::AnswerTo(service, u"ems"_s, u"123456"_s).Found());
    ASSERT_EQ(fake.Requests().size(), 4u);

    // A redirect to itself fails the query instead of spinning.
    fake.SetDefault(FakeReply::Redirect("/loop"));
    EXPECT_FALSE(test::AnswerTo(service, u"ems"_s, u"123456"_s).Found());
    // Four earlier requests, the first request of this query, and room for at most ten followed
    // redirects before the query gives up.
    EXPECT_LE(fake.Requests().size(), 4u + 1u + 10u);
}

TEST(TrackingRequest, ARedirectToAnotherHostIsRefusedAndSaysSo) {
    FakeTrackingService fake;
    FakeTrackingService elsewhere;
    elsewhere.SetDefault(FakeReply::Body("t  d"));
    const std::string port = std::to_string(fake.Port());
    struct Case {
        const char* name;
        std::string location;
    };
    // Each location differs from the service's address in one part only: host name with the same
    // port, port (the second fake), scheme, or user information before the host.
    const std::vector<Case> cases = {
        {"another name of the same machine", "http://localhost:" + port + "/"},
        {"another port", "http://" + elsewhere.Host() + "/"},
        {"another scheme", "https://" + fake.Host() + "/"},
        {"user information before the host", "http://x@" + fake.Host() + "/"},
    };
    TrackingService service(Settings(fake.Host()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        fake.Queue(FakeReply::Redirect(cases[i].location, 307));
        // A capture per case counts only that case's messages.
        test::LogCapture log("youjixing.tracking");
        const TrackingResult result = test::AnswerTo(service, u"ems"_s, u"123456"_s);
        EXPECT_EQ(result.outcome, TrackingResult::Outcome::Failed);
        EXPECT_EQ(result.shownReason, u"查询接口要求转到其他地址,为免泄露密钥已拒绝"_s);
        // One request per case, the redirect itself; the refused location is never requested, on
        // either fake.
        EXPECT_EQ(fake.Requests().size(), i + 1);
        EXPECT_TRUE(elsewhere.Requests().empty());
        ASSERT_EQ(log.Messages().size(), 1);
        // The log names the status and the refusal, while shownReason carries the user-facing
        // text.
        EXPECT_TRUE(log.Messages()[0].contains(u"HTTP 307: a redirect elsewhere, not followed"_s))
            << log.Messages()[0].toStdString();
    }
}

// What the service writes in a step is shown without the key, in any case or in part, and without
// direction marks that would reorder it; the state is read from the step as shown.
TEST(TrackingAnswer, StepsAreShownWithoutTheKeyOrDirectionMarks) {
    FakeTrackingService fake;
    TrackingService service(Settings(fake.Host()));
    const QString key = QString::fromLatin1(kKey);
    struct Case {
        const char* name;
        QString answer;
        QStringList times, descriptions;
        QString state;
    };
    // The key is masked as "***" in any case and where ten or more characters of it appear, while
    // a seven-character piece stays. The direction-mark characters are dropped from times and
    // descriptions. In the last case the mark inside the final description is removed before the
    // state is read from it.
    const std::vector<Case> cases = {
        {"the key in lower case", u"t  id="_s + key.toLower(), {u"t"_s}, {u"id=***"_s}, u"运输中"_s},
        {"ten characters of it",
         u"t  单号 89abcdef01 已签收"_s,
         {u"t"_s},
         {u"单号 *** 已签收"_s},
         u"已签收"_s},
        {"seven characters of it stay",
         u"t  单号 89abcde 已签收"_s,
         {u"t"_s},
         {u"单号 89abcde 已签收"_s},
         u"已签收"_s},
        {"the key as the time", key + u"  d"_s, {u"***"_s}, {u"d"_s}, u"运输中"_s},
        {"direction marks",
         u"\u2066t\u2069  \u202Eevil\u202C\r\nt2  a\u200Fb\u061C"_s,
         {u"t"_s, u"t2"_s},
         {u"evil"_s, u"ab"_s},
         u"运输中"_s},
        {"a direction mark inside 签收, after a delivery",
         u"t1  派送中\r\nt2  已签\u200E收"_s,
         {u"t1"_s, u"t2"_s},
         {u"派送中"_s, u"已签收"_s},
         u"已签收"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Answers are sent as GBK bytes; the direction marks lie outside GBK and go as their
        // four-byte GB18030 sequences, as the URL cases show for such characters.
        fake.Queue(FakeReply::Body(Gbk(c.answer).toStdString()));
        const TrackingResult result = test::AnswerTo(service, u"ems"_s, u"123456"_s);
        ASSERT_TRUE(result.Found()) << result.reason.toStdString();
        EXPECT_EQ(Times(result.steps), c.times);
        EXPECT_EQ(Descriptions(result.steps), c.descriptions);
        EXPECT_EQ(result.state, c.state);
    }
}

TEST(TrackingRequest, KeepsCookiesForTheRun) {
    FakeTrackingService fake;
    TrackingService service(Settings(fake.Host()));
    FakeReply first = FakeReply::Body("t  d");
    // Only the first reply sets a cookie; the default reply used afterwards sets none.
    first.extraHeaders = "Set-Cookie: session=abc; Path=/\r\n";
    fake.Queue(first);
    fake.SetDefault(FakeReply::Body("t  d"));
    ASSERT_TRUE(test::AnswerTo(service, u"ems"_s, u"123456"_s).Found());
    ASSERT_TRUE(test::AnswerTo(service, u"ems"_s, u"123456"_s).Found());
    ASSERT_EQ(fake.Requests().size(), 2u);
    // The first request carries no Cookie header, and the second returns the stored cookie as a
    // header line of its own, so cookies outlive a single query within one service.
    EXPECT_EQ(fake.Requests()[0].find("Cookie:"), std::string::npos);
    EXPECT_NE(fake.Requests()[1].find("\r\nCookie: session=abc\r\n"), std::string::npos)
        << fake.Requests()[1];
}

TEST(TrackingRequest, ASlowAnswerArrives) {
    FakeTrackingService fake;
    fake.SetDefault(FakeReply::Body("t  d", 200, 400));
    TrackingService service(Settings(fake.Host()));
    // A single step "t" shows the slow reply was read in full rather than given up on.
    EXPECT_EQ(Times(test::AnswerTo(service, u"ems"_s, u"123456"_s).steps), QStringList{u"t"_s});
}

// Asking returns at once, and queries under way together are each answered under their own id,
// in the order their answers come, not the order they were asked in.
TEST(TrackingQuery, QueriesUnderWayTogetherAreEachAnsweredWithTheirId) {
    FakeTrackingService fake;
    // The trailing '&' ends the number in the URL, so "nu=111111&" matches only that query; Never
    // leaves its connection open without an answer.
    fake.AnswerWhere("nu=111111&", FakeReply::Never());
    fake.AnswerWhere("nu=222222&", FakeReply::Body("t  two"));
    fake.AnswerWhere("nu=333333&", FakeReply::Body("t  three"));
    TrackingService service(Settings(fake.Host()));
    QSignalSpy answers(&service, &TrackingService::answered);
    const quint64 first = service.Ask(u"ems"_s, u"111111"_s);
    const quint64 second = service.Ask(u"ems"_s, u"222222"_s);
    const quint64 third = service.Ask(u"ems"_s, u"333333"_s);
    // Ask only starts the query; answers come through the event loop, so none can have arrived
    // yet.
    EXPECT_TRUE(answers.isEmpty()) << "an answer came before the event loop ran";
    EXPECT_EQ(QSet<quint64>({first, second, third}).size(), 3);
    std::map<quint64, QString> described;
    // The loop stops once the two answerable queries are in, or when ten seconds pass with no new
    // signal. Each signal carries the id first and the TrackingResult second.
    while (described.size() < 2 && answers.wait(10000)) {
        for (; !answers.isEmpty(); answers.removeFirst()) {
            const auto result = answers.first()[1].value<TrackingResult>();
            ASSERT_TRUE(result.Found()) << result.reason.toStdString();
            described[answers.first()[0].value<quint64>()] = result.steps.at(0).description;
        }
    }
    EXPECT_EQ(described, (std::map<quint64, QString>{{second, u"two"_s}, {third, u"three"_s}}));
    // The first is still waiting on its connection while the others were answered.
    EXPECT_TRUE(fake.WaitForRequests(3, 5000));
    // The unanswered query still holds its connection, showing it did not block the other two.
    EXPECT_EQ(fake.ClosedByClient(), 0);
    service.Cancel(first);
    EXPECT_TRUE(fake.WaitForClosedByClient(1, 5000)) << "the cancelled transfer kept its connection";
}

// A cancelled query is never answered, even when its answer is already on its way, and its
// transfer stops; nothing is logged for it.
TEST(TrackingQuery, ACancelledQueryIsNeverAnsweredAndItsTransferStops) {
    FakeTrackingService fake;
    fake.AnswerWhere("nu=111111&", FakeReply::Never());
    fake.AnswerWhere("nu=222222&", FakeReply::Body("t  d"));
    TrackingService service(Settings(fake.Host()));
    test::LogCapture log("youjixing.tracking");
    QSignalSpy answers(&service, &TrackingService::answered);
    const quint64 waiting = service.Ask(u"ems"_s, u"111111"_s);
    ASSERT_TRUE(fake.WaitForRequests(1, 5000));
    service.Cancel(waiting);
    // Cancelling closes the connection at once rather than waiting for a reply that never comes.
    EXPECT_TRUE(fake.WaitForClosedByClient(1, 5000)) << "the cancelled transfer kept its connection";

    // One whose answer has come but has not been handed over yet.
    const quint64 answeredLate = service.Ask(u"ems"_s, u"222222"_s);
    ASSERT_TRUE(fake.WaitForRequests(2, 5000));
    const quint64 after = service.Ask(u"ems"_s, u"222222"_s);
    ASSERT_TRUE(fake.WaitForRequests(3, 5000));
    // The second and third queries both reached the fake before answeredLate is cancelled, so its
    // answer may already be on the way; it still must not be handed over.
    service.Cancel(answeredLate);
    // Answers come in the order they are handed over; the last query's answer is the one that ends
    // the wait, and none may name a cancelled query.
    QList<quint64> named;
    // Collect every id handed over until the last query's answer ends the wait.
    while (!named.contains(after) && answers.wait(10000)) {
        for (const QList<QVariant>& answer : answers) named.append(answer[0].value<quint64>());
        answers.clear();
    }
    EXPECT_EQ(named, QList<quint64>{after});
    // An answer for a company the service lacks comes through the event loop too, and can be
    // cancelled like the others.
    TrackingSettings signed100 = Settings(fake.Host());
    signed100.provider = ProviderKind::Kuaidi100;
    TrackingService kuaidi100(signed100);
    QSignalSpy unserved(&kuaidi100, &TrackingService::answered);
    // Cancelled straight after Ask, before the event loop runs, so it must never be answered
    // either.
    kuaidi100.Cancel(kuaidi100.Ask(u"fengda"_s, u"123456789"_s));
    const quint64 told = kuaidi100.Ask(u"fengda"_s, u"123456789"_s);
    // Even an unserved company is not answered inside Ask; the answer waits for the event loop.
    EXPECT_TRUE(unserved.isEmpty());
    ASSERT_TRUE(unserved.wait(5000));
    ASSERT_EQ(unserved.size(), 1);
    EXPECT_EQ(unserved[0][0].value<quint64>(), told);
    EXPECT_EQ(unserved[0][1].value<TrackingResult>().outcome, TrackingResult::Outcome::Unserved);
    // No request went out for the unserved company; the count is still the three from above.
    EXPECT_EQ(fake.Requests().size(), 3u);
    const QStringList messages = log.Messages();
    // Exactly one message, for the query that was told it is unserved; the cancelled queries added
    // none.
    ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages[0].contains(u"does not carry fengda"_s)) << messages[0].toStdString();
}

// Going away stops every transfer at once, however long the server would take.
TEST(TrackingQuery, DestroyingTheServiceStopsEveryTransfer) {
    FakeTrackingService fake;
    fake.SetDefault(FakeReply::Never());
    {
        TrackingService service(Settings(fake.Host()));
        service.Ask(u"ems"_s, u"111111"_s);
        service.Ask(u"ems"_s, u"222222"_s);
        ASSERT_TRUE(fake.WaitForRequests(2, 5000));
    }
    // Both connections are closed by the client when the service goes out of scope.
    EXPECT_TRUE(fake.WaitForClosedByClient(2, 5000));
}

TEST(TrackingRequest, NobodyListeningFails) {
    std::string host;
    {
        FakeTrackingService gone;
        // The fake is destroyed at the end of the block, so nothing listens on its address any
        // more.
        host = gone.Host();
    }
    TrackingService service(Settings(host));
    const TrackingResult result = test::AnswerTo(service, u"ems"_s, u"123456"_s);
    EXPECT_FALSE(result.Found());
    // "onnect" matches the reason whether it reads "Connect" or "connect".
    EXPECT_TRUE(result.reason.contains(u"onnect"_s)) << result.reason.toStdString();
}

// A failed query says why in one warning; the key, which the request URL carries, is never in it.
TEST(TrackingLog, AFailedQueryLeavesOneWarningWithItsReasonAndNoKey) {
    FakeTrackingService fake;
    std::string gone;
    {
        FakeTrackingService closed;
        gone = closed.Host();
    }
    struct Case {
        const char* name;
        std::string host;
        FakeReply reply;
        TrackingResult::Outcome outcome;
        QString logged;  // part of the one warning; empty for none
    };
    // Found adds no warning; each failure adds one naming the stage that failed. (1 << 20) + 1
    // bytes is one byte over the cap.
    const std::vector<Case> cases = {
        {"found", fake.Host(), FakeReply::Body("t  d"), TrackingResult::Outcome::Found, u""_s},
        {"an error page", fake.Host(), FakeReply::Body("<html>404</html>", 404),
         TrackingResult::Outcome::Failed, u"HTTP 404: an error status"_s},
        {"an answer that does not read", fake.Host(), FakeReply::Body("<html>ok</html>"),
         TrackingResult::Outcome::Failed, u"HTTP 200: the answer is not lines of steps"_s},
        {"nobody listening", gone, FakeReply::Body("t  d"), TrackingResult::Outcome::Failed,
         u"transfer failed: "_s},
        {"over the size cap", fake.Host(), FakeReply::Body(std::string((1 << 20) + 1, 'x')),
         TrackingResult::Outcome::Failed, u"body too large"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply is set even for the case aimed at the closed address, where it is never used.
        fake.SetDefault(c.reply);
        // A fresh service and capture per case keep each case's log apart.
        TrackingService service(Settings(c.host));
        test::LogCapture log("youjixing.tracking");
        EXPECT_EQ(test::AnswerTo(service, u"ems"_s, u"123456"_s).outcome, c.outcome);
        const QStringList messages = log.Messages();
        if (c.logged.isEmpty()) {
            EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
            continue;
        }
        ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
        EXPECT_TRUE(messages[0].startsWith(u"warning: "_s)) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(c.logged)) << messages[0].toStdString();
        // Checking "id=" as well makes sure no part of the request URL is logged, not just the
        // whole key.
        EXPECT_FALSE(messages[0].contains(QLatin1StringView(kKey))) << messages[0].toStdString();
        EXPECT_FALSE(messages[0].contains(u"id="_s)) << messages[0].toStdString();
    }
}

}  // namespace
}  // namespace yjx
