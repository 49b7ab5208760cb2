// The signed 爱查快递 form and 快递100 against TLS fakes built from their documents: the request as it
// arrives (method, path, fields, the sign recomputed here with a second MD5), and every kind of answer.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>
#else
#include <openssl/evp.h>
#endif

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSignalSpy>
#include <QUrl>
#include <QUrlQuery>
#include <cctype>
#include <map>

#include "platform/text/shown_text.h"
#include "support/fake_tracking_service.h"
#include "support/log_capture.h"
#include "support/qt_print.h"
#include "support/tracking_answer.h"
#include "tracking/courier_table.h"
#include "tracking/kuaidi100_provider.h"
#include "tracking/provider_support.h"
#include "tracking/tracking_service.h"

namespace yjx {
namespace {

using namespace Qt::StringLiterals;
using test::FakeReply;
using test::FakeTrackingService;

// Every Settings clock returns this one value, so the timestamp field and the sign of a request
// are known before it is sent. The signed-request test checks that its decimal form has 10 digits.
constexpr std::int64_t kNow = 1717171717;  // what the injected clock says
// Account id sent in every signed request. CredentialsOf does not list it, and the masking test
// expects it shown unchanged, so it is never masked.
constexpr char kId[] = "102030";
// Secret of the IckdSigned provider. It enters only the lower-case sign, and the tests check that
// it never appears in the raw request or in any shown or logged text.
constexpr char kSecret[] = "3ff2c0402dbec420";
constexpr char kCustomer[] = "C0FFEE0123456789ABCDEF0123456789";
// Key of the Kuaidi100 provider. Settings puts it in settings.secret when the kind is Kuaidi100,
// so that one field holds either this key or kSecret, depending on the provider.
constexpr char kKey[] = "kYpL0ng5ecretKey";

// MD5 by OpenSSL, or by Windows where there is none, so that a mistake in the program's own digest
// cannot hide in both places.
std::string SecondMd5(const std::string& bytes, bool upper) {
    // An MD5 digest is 16 bytes. length stays 0 if the Windows hash fails, so the function then
    // returns an empty string, which matches no real sign and makes the comparison fail visibly.
    unsigned char digest[16];
    unsigned int length = 0;
#ifdef _WIN32
    BCRYPT_ALG_HANDLE md5 = nullptr;
    // BCrypt calls return 0 on success. The provider handle is closed only on the path where it
    // was opened, and length is set only when the hash itself succeeded.
    if (BCryptOpenAlgorithmProvider(&md5, BCRYPT_MD5_ALGORITHM, nullptr, 0) == 0) {
        // BCryptHash takes a non-const byte pointer, hence the const_cast on the input string's
        // data; the digest goes into the 16-byte buffer.
        if (BCryptHash(md5, nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                       static_cast<ULONG>(bytes.size()), digest, sizeof digest) == 0)
            length = sizeof digest;
        BCryptCloseAlgorithmProvider(md5, 0);
    }
#else
    // EVP_Digest writes the digest size into length, which is 16 for MD5, and the loop below
    // formats exactly that many bytes.
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
#endif
    static constexpr char kLower[] = "0123456789abcdef", kUpper[] = "0123456789ABCDEF";
    // The Kuaidi100 sign is compared in upper case and the IckdSigned sign in lower case, so
    // callers choose the alphabet with upper.
    const char* hex = upper ? kUpper : kLower;
    std::string out;
    // Each byte becomes two hex characters, high nibble first. A byte 0xd4 gives "d4" in lower
    // case or "D4" in upper case, so 16 bytes give a 32-character string.
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0x0F];
    }
    return out;
}

// The host is the first brace-initialised field. caCertificates carries the test CA so that the
// TLS fake is trusted; the certificate tests clear it to make the same server untrusted. The fixed
// clock makes every sign reproducible.
TrackingSettings Settings(ProviderKind kind, const std::string& host) {
    TrackingSettings settings{QString::fromStdString(host), QString()};
    settings.provider = kind;
    settings.id = QString::fromLatin1(kId);
    // The same secret field carries kKey for Kuaidi100 and kSecret for every other kind, matching
    // the credential that CredentialsOf later checks for that kind.
    settings.secret = QString::fromLatin1(kind == ProviderKind::Kuaidi100 ? kKey : kSecret);
    settings.customer = QString::fromLatin1(kCustomer);
    settings.fetch.caCertificates = test::TestCaCertificates();
    settings.unixClock = [] { return kNow; };
    return settings;
}

// Convenience overload that points the settings at a running fake's host.
TrackingSettings Settings(ProviderKind kind, const FakeTrackingService& fake) {
    return Settings(kind, fake.Host());
}

// The request line's target and the header lines after Host, in order.
struct Head {
    // method and target are split from the request line. lines holds the header lines in the order
    // they arrived, starting with the Host line, up to the blank line that ends the head.
    std::string method, target;
    std::vector<std::string> lines;
};

// The request line has the form "METHOD target version". For "GET /?id=1 HTTP/1.1", method is the
// text before the first space ("GET"), and target is everything between that space and the last
// one ("/?id=1").
Head ParseHead(const std::string& head) {
    Head parsed;
    std::size_t end = head.find("\r\n");
    const std::string requestLine = head.substr(0, end);
    parsed.method = requestLine.substr(0, requestLine.find(' '));
    parsed.target =
        requestLine.substr(parsed.method.size() + 1, requestLine.rfind(' ') - parsed.method.size() - 1);
    // Header lines are read from just after the request line's CRLF. The loop stops at the empty
    // line where the next CRLF begins at start, which is the end of the head.
    for (std::size_t start = end + 2; start < head.size();) {
        end = head.find("\r\n", start);
        if (end == start) break;
        parsed.lines.push_back(head.substr(start, end - start));
        start = end + 2;
    }
    return parsed;
}

// Field names and decoded values in the order they came.
std::vector<std::pair<std::string, std::string>> FormFields(const std::string& encoded) {
    // QUrlQuery splits on '&' and '=', and FullyDecoded turns percent escapes back into
    // characters. Fields keep their arrival order and duplicates stay, so comparing whole vectors
    // also checks order and count.
    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto& [name, value] : QUrlQuery(QString::fromLatin1(encoded)).queryItems(QUrl::FullyDecoded))
        fields.emplace_back(name.toStdString(), value.toStdString());
    return fields;
}

// Both the program's Md5Hex and SecondMd5 must give the same fixed digests for these inputs, the
// empty input included. This pins both implementations before later tests use SecondMd5 to check
// the program's signs.
TEST(ProviderDigest, Md5MatchesTheRfcVectorsAndASecondImplementation) {
    for (const auto& [input, digest] : std::vector<std::pair<std::string, std::string>>{
             {"", "d41d8cd98f00b204e9800998ecf8427e"},
             {"abc", "900150983cd24fb0d6963f7d28e17f72"},
             {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"}}) {
        EXPECT_EQ(Md5Hex(QByteArray::fromStdString(input)), QByteArray::fromStdString(digest));
        EXPECT_EQ(SecondMd5(input, false), digest);
    }
}

// The IckdSigned query is a GET whose every field travels in the query string on the root path.
// The sign is the lower-case MD5 of secret + number + timestamp, the number being the raw UTF-8 as
// typed.
TEST(IckdSignedRequest, IsTheDocumentedGetWithTheSignOverSecretNumberAndTimestamp) {
    YJX_SKIP_WITHOUT_TLS_FAKE();
    FakeTrackingService fake(test::TestTls());
    fake.SetDefault(
        FakeReply::Json(R"({"status":"3","errCode":"0","message":"","data":[{"time":"t","context":"c"}]})"));
    TrackingService service(Settings(ProviderKind::IckdSigned, fake));
    struct Case {
        const char* name;
        // Each number goes out percent-encoded in the URL, and FormFields decodes it back, so the
        // expected value is the number as typed, with reserved characters and Chinese included.
        std::string number;  // as typed and, decoded, as sent: UTF-8
    };
    const std::vector<Case> cases = {
        {"plain", "7151900624"},
        {"characters that need escaping", "A B&C=%#+"},
        {"Chinese goes as UTF-8", "单号123"},
    };
    // One service answers every case, and each query adds exactly one request to the fake, so
    // index i addresses this case's request and body.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(test::AnswerTo(service, u"yuantong"_s, QString::fromStdString(cases[i].number)).Found());
        ASSERT_EQ(fake.Requests().size(), i + 1);
        const Head head = ParseHead(fake.Requests()[i]);
        EXPECT_EQ(head.method, "GET");
        // All fields follow "/?", so substr(2) below is the encoded query alone.
        ASSERT_EQ(head.target.substr(0, 2), "/?");
        const std::string timestamp = std::to_string(kNow);
        // A clock in seconds gives 10 digits here; a clock in milliseconds would give 13 and fail
        // this check before any sign is compared.
        ASSERT_EQ(timestamp.size(), 10u);
        // The order of this list is the order the fields must arrive in. For the plain case the
        // sign is SecondMd5 over kSecret + "7151900624" + "1717171717", in lower case.
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"id", kId},         {"sign", SecondMd5(kSecret + cases[i].number + timestamp, false)},
            {"com", "yuantong"}, {"nu", cases[i].number},
            {"format", "json"},  {"timestamp", timestamp},
            {"encode", "utf8"}};
        EXPECT_EQ(FormFields(head.target.substr(2)), expected);
        // The header lines are compared whole and in order. A GET carries no Content-Type or
        // Content-Length, unlike the form POST checked further down.
        EXPECT_EQ(head.lines,
                  (std::vector<std::string>{"Host: " + fake.Host(), "Accept-Encoding: gzip, deflate",
                                            "User-Agent: youjixing/1.0", "Accept: application/json"}));
        EXPECT_TRUE(fake.Bodies()[i].empty());
        // The secret enters only the digest, so no substring of the raw request may equal it.
        EXPECT_EQ(fake.Requests()[i].find(kSecret), std::string::npos) << "the secret went out";
    }
}

TEST(IckdSignedRequest, TheTimestampComesFromTheInjectedClock) {
    YJX_SKIP_WITHOUT_TLS_FAKE();
    FakeTrackingService fake(test::TestTls());
    fake.SetDefault(FakeReply::Json(R"({"status":"1","errCode":0,"data":[{"time":"t","context":"c"}]})"));
    TrackingSettings settings = Settings(ProviderKind::IckdSigned, fake);
    std::int64_t now = 1600000000;
    // Each query reads the clock once, and now++ makes the first query see 1600000000 and the
    // second 1600000001. The sign checked below must move with the timestamp, which shows that
    // both come from the same reading.
    settings.unixClock = [&now] { return now++; };
    TrackingService service(settings);
    for (const std::int64_t expected : {1600000000, 1600000001}) {
        ASSERT_TRUE(test::AnswerTo(service, u"ems"_s, u"EA123456789CN"_s).Found());
        const auto fields = FormFields(ParseHead(fake.Requests().back()).target.substr(2));
        // Fields are looked up by name so that this test does not depend on their order; at()
        // throws on a missing field, which gtest reports as a failure.
        const std::map<std::string, std::string> byName(fields.begin(), fields.end());
        EXPECT_EQ(byName.at("timestamp"), std::to_string(expected));
        EXPECT_EQ(byName.at("sign"),
                  SecondMd5(std::string(kSecret) + "EA123456789CN" + std::to_string(expected), false));
    }
}

// The Kuaidi100 query is a form POST to /poll/query.do with the fields customer, sign and param in
// that order. The sign is the upper-case MD5 of param + key + customer, taken over param exactly
// as sent.
TEST(Kuaidi100Request, IsTheDocumentedFormPostSignedOverParamKeyAndCustomer) {
    YJX_SKIP_WITHOUT_TLS_FAKE();
    FakeTrackingService fake(test::TestTls());
    fake.SetDefault(FakeReply::Json(
        R"({"message":"ok","state":"0","status":"200","condition":"F00","ischeck":"0","com":"yuantong","nu":"1","data":[{"time":"2024-05-01 10:00:00","ftime":"2024-05-01 10:00:00","context":"c"}]})"));
    TrackingService service(Settings(ProviderKind::Kuaidi100, fake));
    struct Case {
        const char* name;
        QString classicCode, number;
        std::string param;  // as the fake must receive it
    };
    // The second case shows that classic code "huitong" goes out as "huitongkuaidi". The third
    // shows that a quote and a backslash in the number are JSON-escaped inside param while Chinese
    // stays as it is.
    const std::vector<Case> cases = {
        {"plain", u"yuantong"_s, u"YT9693083639795"_s,
         R"({"com":"yuantong","num":"YT9693083639795","order":"asc"})"},
        {"a code that differs from the classic one", u"huitong"_s, u"5500012345678"_s,
         R"({"com":"huitongkuaidi","num":"5500012345678","order":"asc"})"},
        {"quotes and Chinese in the number", u"ems"_s, u"号\"1\\2&3"_s,
         "{\"com\":\"ems\",\"num\":\"号\\\"1\\\\2&3\",\"order\":\"asc\"}"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(test::AnswerTo(service, cases[i].classicCode, cases[i].number).Found());
        ASSERT_EQ(fake.Requests().size(), i + 1);
        const Head head = ParseHead(fake.Requests()[i]);
        EXPECT_EQ(head.method, "POST");
        EXPECT_EQ(head.target, "/poll/query.do");
        const std::string body = fake.Bodies()[i];
        // Content-Length must equal the body's byte count, and the two form headers come after the
        // four common ones.
        EXPECT_EQ(head.lines,
                  (std::vector<std::string>{"Host: " + fake.Host(), "Accept-Encoding: gzip, deflate",
                                            "User-Agent: youjixing/1.0", "Accept: application/json",
                                            "Content-Type: application/x-www-form-urlencoded",
                                            "Content-Length: " + std::to_string(body.size())}));
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"customer", kCustomer},
            {"sign", SecondMd5(cases[i].param + kKey + kCustomer, true)},
            {"param", cases[i].param}};
        EXPECT_EQ(FormFields(body), expected);
        // The key enters only the sign and must not be found anywhere in the body.
        EXPECT_EQ(body.find(kKey), std::string::npos) << "the key went out";
    }
}

// A phone number is personal: it goes out with the two couriers 快递100 asks it for, and with no other.
TEST(Kuaidi100Request, ThePhoneNumberGoesOnlyWith顺丰And中通) {
    // A single service and phone setting are used across the whole courier table, so every courier
    // that Kuaidi100 carries is checked in one pass.
    YJX_SKIP_WITHOUT_TLS_FAKE();
    FakeTrackingService fake(test::TestTls());
    fake.SetDefault(FakeReply::Json(R"({"message":"ok","data":[{"time":"t","context":"c"}]})"));
    TrackingSettings settings = Settings(ProviderKind::Kuaidi100, fake);
    settings.phone = u"13800138000"_s;
    TrackingService service(settings);
    int sent = 0;
    // A courier whose kuaidi100Code is empty is skipped before any query, so sent counts only the
    // requests that actually reach the fake.
    for (const Courier& courier : CourierTable()) {
        const QString code = courier.kuaidi100Code.toString();
        if (code.isEmpty()) continue;  // nothing is sent for a courier 快递100 does not carry
        SCOPED_TRACE(courier.name.toString().toStdString());
        ASSERT_TRUE(test::AnswerTo(service, courier.code.toString(), u"SF1234567890"_s).Found());
        // Exactly one new request per carried courier, so the last body is this courier's.
        ASSERT_EQ(fake.Bodies().size(), static_cast<std::size_t>(++sent));
        const std::string body = fake.Bodies().back();
        std::string param;
        for (const auto& [name, value] : FormFields(body))
            if (name == "param") param = value;
        // Only the codes shunfeng and zhongtong may carry the phone; for any other code the phone
        // must be absent from param.
        const bool withPhone = code == u"shunfeng"_s || code == u"zhongtong"_s;
        const std::string fields =
            "{\"com\":\"" + code.toStdString() + "\",\"num\":\"SF1234567890\",\"order\":\"asc\"";
        EXPECT_EQ(param, fields + (withPhone ? ",\"phone\":\"13800138000\"}" : "}"));
        // This checks the whole body, not just param, so the phone cannot appear in any other
        // field either.
        EXPECT_EQ(body.find("13800138000") != std::string::npos, withPhone);
    }
    // This count is tied to CourierTable: adding or removing a Kuaidi100 code there changes how
    // many couriers are carried, and this number must change with it.
    EXPECT_EQ(sent, 52);  // every courier but the ten 快递100 does not carry
}

// Without a phone number 快递100 refuses these two couriers; the user reads what to set.
TEST(Kuaidi100Answer, ARefused顺丰Or中通QueryWithoutAPhoneSaysToSetOne) {
    // Every case gets the same refusal. The advice on setting a phone is put before the service's
    // message, with a newline between, only when the courier is shunfeng or zhongtong and no phone
    // is set.
    YJX_SKIP_WITHOUT_TLS_FAKE();
    FakeTrackingService fake(test::TestTls());
    fake.SetDefault(
        FakeReply::Json(R"({"result":false,"returnCode":"408","message":"手机号码后四位不正确"})"));
    const QString advice =
        u"快递100 查询顺丰和中通的单号需要手机号:请在 youjixing.ini 的 [tracking] 中设置 phone "
        u"(收件人或寄件人的手机号,或其后四位)"_s;
    struct Case {
        const char* name;
        QString classicCode;
        QString phone;
        QString shown;
    };
    // A phone given as its last four digits ("8000") counts as set, so no advice is added. Another
    // courier gets the bare message even without a phone.
    const std::vector<Case> cases = {
        {"顺丰 without a phone", u"shunfeng"_s, {}, advice + u"\n手机号码后四位不正确"_s},
        {"中通 without a phone", u"zhongtong"_s, {}, advice + u"\n手机号码后四位不正确"_s},
        {"顺丰 with a phone", u"shunfeng"_s, u"8000"_s, u"手机号码后四位不正确"_s},
        {"another courier", u"yuantong"_s, {}, u"手机号码后四位不正确"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackingSettings settings = Settings(ProviderKind::Kuaidi100, fake);
        settings.phone = c.phone;
        // Each case builds its own service because the phone differs; the temporary service lives
        // until AnswerTo returns.
        const TrackingResult result =
            test::AnswerTo(TrackingService(settings), c.classicCode, u"SF1234567890"_s);
        EXPECT_FALSE(result.Found());
        EXPECT_EQ(result.shownReason, c.shown);
    }
}

// fengda has no Kuaidi100 code, so the query ends as Unserved before any connection: the fake sees
// no request and the result has no state.
TEST(ProviderRequest, ACompanyTheServiceLacksSendsNothing) {
    YJX_SKIP_WITHOUT_TLS_FAKE();
    FakeTrackingService fake(test::TestTls());
    TrackingService service(Settings(ProviderKind::Kuaidi100, fake));
    const TrackingResult result = test::AnswerTo(service, u"fengda"_s, u"123456789"_s);
    EXPECT_EQ(result.outcome, TrackingResult::Outcome::Unserved);
    EXPECT_EQ(result.shownReason, u"当前的查询接口(快递100)不支持查询该快递公司"_s);
    EXPECT_TRUE(result.state.isEmpty());
    EXPECT_TRUE(fake.Requests().empty());
}

// One case for ExpectAnswers. Each queued reply is asked about the same courier and number, and
// the outcome, steps, shown reason and optional state are compared.
struct AnswerCase {
    const char* name;
    FakeReply reply;
    TrackingResult::Outcome outcome;
    // Each step is joined as "time|description", so a missing time shows as a leading '|'.
    std::vector<std::string> steps;  // "time|context", UTF-8
    std::string shown;               // the reason the user sees, UTF-8
    std::string state = {};          // the parcel's state, UTF-8; only that there is one when empty
};

// Whether the text holds 8 or more consecutive characters of the credential (all of a shorter one)
// in any letter case: every longer run holds one of exactly 8.
bool HoldsPartOf(const QString& text, QLatin1StringView credential) {
    // The window is min(8, length) characters and slides one place at a time. The 16-character
    // kKey gives 9 windows of 8, and the 32-character kCustomer gives 25. A match of any window,
    // in any letter case, counts as holding part of the credential.
    const qsizetype run = std::min<qsizetype>(8, credential.size());
    for (qsizetype at = 0; at + run <= credential.size(); ++at) {
        if (text.contains(credential.sliced(at, run), Qt::CaseInsensitive)) return true;
    }
    return false;
}

// The id is not listed, so the tests allow it to be shown. Kuaidi100 has two credentials to check;
// IckdSigned has only its secret.
std::vector<QLatin1StringView> CredentialsOf(ProviderKind kind) {
    if (kind == ProviderKind::Kuaidi100) return {QLatin1StringView(kKey), QLatin1StringView(kCustomer)};
    return {QLatin1StringView(kSecret)};
}

// Each answer in turn; whatever it is, no part of a credential of the service is shown or logged.
void ExpectAnswers(ProviderKind kind, const std::vector<AnswerCase>& cases, const QString& phone = {}) {
    // One fake and one service serve all cases. Queue hands out the replies in order, one per
    // query, so the cases must each send exactly one request.
    FakeTrackingService fake(test::TestTls());
    // The receive time-out is the only wait: short here, so that "slower than the wait" ends soon.
    TrackingSettings settings = Settings(kind, fake);
    settings.fetch.receiveTimeoutMs = 1500;
    settings.phone = phone;
    TrackingService service(settings);
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        fake.Queue(c.reply);
        // Every case asks the same courier and number; only the reply differs between cases.
        const TrackingResult result = test::AnswerTo(service, u"yuantong"_s, u"7151900624"_s);
        EXPECT_EQ(result.outcome, c.outcome) << result.reason.toStdString();
        std::vector<std::string> steps;
        // texts collects every string a user or a log could receive: both reasons, and each step's
        // time and description. Every one of them is then checked against every credential.
        QStringList texts{result.shownReason, result.reason};
        for (const TrackingStep& step : result.steps) {
            steps.push_back((step.time + u'|' + step.description).toStdString());
            texts << step.time << step.description;
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(result.shownReason.toStdString(), c.shown);
        // A found parcel always has a state, anything else never.
        EXPECT_EQ(result.state.isEmpty(), !result.Found()) << result.state.toStdString();
        // An empty expected state skips the exact comparison, leaving only the check above that a
        // found parcel has some state.
        if (!c.state.empty()) {
            EXPECT_EQ(result.state.toStdString(), c.state);
        }
        for (const QString& text : texts) {
            for (const QLatin1StringView credential : CredentialsOf(kind))
                EXPECT_FALSE(HoldsPartOf(text, credential)) << text.toStdString();
        }
    }
}

TEST(IckdSignedAnswer, ReadsStepsAndEveryDocumentedFailure) {
    YJX_SKIP_WITHOUT_TLS_FAKE();
    // Shorthands for the outcomes used in the table below.
    const auto failed = TrackingResult::Outcome::Failed;
    const auto found = TrackingResult::Outcome::Found;
    // Builds a refusal with status "0", the code as a string, and an optional message; data is
    // empty.
    const auto error = [](const std::string& code, const std::string& message = "") {
        return FakeReply::Json(R"({"status":"0","errCode":")" + code + R"(","message":")" + message +
                               R"(","data":[]})");
    };
    // Known errCodes map to fixed texts, and an unknown code shows the service's message, or the
    // code itself when there is none. A code too large for any integer is shown as 5.5e+22. Status
    // 0 with code 0, malformed JSON and a JSON array all fail with an empty shown reason. A 400 ms
    // delay fits within the 1500 ms receive time-out; 5000 ms does not.
    ExpectAnswers(
        ProviderKind::IckdSigned,
        {
            {"the document's example, shortened",
             FakeReply::Json(
                 R"({"status":"3","message":"","errCode":"0","data":[{"time":"2013-02-23 17:10","context":"辽宁省大连市中山区四部公司 的收件员 王光 已收件"},{"time":"2013-02-26 16:47","context":"客户 同事收发家人 已签收 派件员 张金达"}],"html":"","mailNo":"7151900624","expTextName":"圆通快递","expSpellName":"yuantong","update":"1362656241","cache":"186488","ord":"ASC"})"),
             found,
             {"2013-02-23 17:10|辽宁省大连市中山区四部公司 的收件员 王光 已收件",
              "2013-02-26 16:47|客户 同事收发家人 已签收 派件员 张金达"},
             ""},
            {"numbers as numbers, with a UTF-8 BOM",
             FakeReply::Json("\xEF\xBB\xBF"
                             R"({"status":2,"errCode":0,"data":[{"time":"t","context":"派送中"}]})"),
             found,
             {"t|派送中"},
             ""},
            {"number not found", error("1"), failed, {}, "单号不存在"},
            {"bad credentials", error("2"), failed, {}, "验证码错误(id 或 secret 不正确)"},
            {"quota used up", error("22"), failed, {}, "API查询量耗尽"},
            {"service error", error("4"), failed, {}, "程序内部错误"},
            {"an undocumented code shows the message", error("99", "服务维护中"), failed, {}, "服务维护中"},
            {"an undocumented code without a message", error("99"), failed, {}, "查询接口返回错误(代码 99)"},
            {"a code past any integer",
             FakeReply::Json(R"({"status":0,"errCode":5.5e22,"data":[]})"),
             failed,
             {},
             "查询接口返回错误(代码 5.5e+22)"},
            {"status 0 alone",
             FakeReply::Json(R"({"status":"0","errCode":"0","message":"","data":[]})"),
             failed,
             {},
             ""},
            {"no steps yet",
             FakeReply::Json(R"({"status":"1","errCode":"0","message":"","data":[]})"),
             failed,
             {},
             "暂无物流信息"},
            {"malformed JSON", FakeReply::Json(R"({"status":"3","data":[)"), failed, {}, ""},
            {"a JSON array", FakeReply::Json("[]"), failed, {}, ""},
            {"an HTML error page",
             FakeReply::Body("<html><body>502 Bad Gateway</body></html>", 502),
             failed,
             {},
             "查询接口出错(HTTP 502)"},
            {"a slow answer within the wait",
             FakeReply::Json(R"({"status":"3","errCode":"0","data":[{"time":"t","context":"c"}]})", 200, 400),
             found,
             {"t|c"},
             ""},
            {"an answer slower than the wait", FakeReply::Json("{}", 200, 5000), failed, {}, ""},
        });
}

// Refusals show the service's message as written. An echoed customer or key becomes "***", even
// inside a code ("50" + key gives "50***"). JSON \n and \t become spaces, a refusal without a
// message shows its code, and steps keep the order sent. A 10000 ms reply exceeds the 1500 ms
// time-out.
TEST(Kuaidi100Answer, ReadsStepsAndEveryDocumentedFailure) {
    YJX_SKIP_WITHOUT_TLS_FAKE();
    const auto failed = TrackingResult::Outcome::Failed;
    const auto found = TrackingResult::Outcome::Found;
    // Builds a refusal with result false, returnCode as a string and the given message.
    const auto refusal = [](const std::string& code, const std::string& message) {
        return FakeReply::Json(R"({"result":false,"returnCode":")" + code + R"(","message":")" + message +
                               R"("})");
    };
    ExpectAnswers(
        ProviderKind::Kuaidi100,
        {
            {"steps in the order sent",
             FakeReply::Json(
                 R"({"message":"ok","nu":"7151900624","ischeck":"1","com":"yuantong","status":"200","state":"3","condition":"F00","data":[{"time":"2024-05-01 08:00:00","ftime":"2024-05-01 08:00:00","context":"已揽收"},{"time":"2024-05-02 18:00:00","ftime":"2024-05-02 18:00:00","context":"已签收"}]})"),
             found,
             {"2024-05-01 08:00:00|已揽收", "2024-05-02 18:00:00|已签收"},
             ""},
            {"only ftime",
             FakeReply::Json(R"({"message":"ok","status":"200","data":[{"ftime":"f","context":"c"}]})"),
             found,
             {"f|c"},
             ""},
            {"number not found",
             refusal("500", "查询无结果，请隔段时间再查"),
             failed,
             {},
             "查询无结果，请隔段时间再查"},
            {"bad credentials", refusal("503", "验证签名失败"), failed, {}, "验证签名失败"},
            {"quota used up", refusal("601", "POLL:KEY已过期"), failed, {}, "POLL:KEY已过期"},
            {"service error", refusal("502", "服务器繁忙"), failed, {}, "服务器繁忙"},
            {"a credential echoed back is masked",
             refusal("400", std::string("找不到 customer=") + kCustomer + " key=" + kKey),
             failed,
             {},
             "找不到 customer=*** key=***"},
            {"a message of lines and control characters becomes one line",
             refusal("400", "第一行\\n第二行\\t!"),
             failed,
             {},
             "第一行 第二行 !"},
            {"a refusal without a message",
             FakeReply::Json(R"({"result":false,"returnCode":"501"})"),
             failed,
             {},
             "查询接口返回错误(代码 501)"},
            {"a code that echoes the key",
             FakeReply::Json(R"({"result":false,"returnCode":"50)" + std::string(kKey) + R"("})"),
             failed,
             {},
             "查询接口返回错误(代码 50***)"},
            {"no steps yet",
             FakeReply::Json(R"({"message":"ok","status":"200","data":[]})"),
             failed,
             {},
             "暂无物流信息"},
            {"malformed JSON", FakeReply::Json(R"({"message":"ok",)"), failed, {}, ""},
            {"an HTML error page",
             FakeReply::Body("<html><body>404 Not Found</body></html>", 404),
             failed,
             {},
             "查询接口出错(HTTP 404)"},
            {"a slow answer within the wait",
             FakeReply::Json(R"({"message":"ok","status":"200","data":[{"time":"t","context":"c"}]})", 200,
                             400),
             found,
             {"t|c"},
             ""},
            {"an answer slower than the wait", FakeReply::Json("{}", 200, 10000), failed, {}, ""},
        });
}

// The service's own state where it gives a known one, whatever the steps say; otherwise the rule over
// the latest step, which is the last one (both services answer oldest first). A failed answer has
// no state, whatever code it carries.
TEST(ProviderAnswer, TheStateIsTheServicesCodeOrTheLatestStepsWord) {
    // Both services are run over the same steps, so that any state that differs from the rule's
    // word must come from the service's own code.
    YJX_SKIP_WITHOUT_TLS_FAKE();
    const auto failed = TrackingResult::Outcome::Failed;
    const auto found = TrackingResult::Outcome::Found;
    // Collected, then out for delivery: the rule says 派件中, and 已揽收 were the first step read.
    const std::string steps =
        R"("data":[{"time":"t1","context":"快件已揽收"},{"time":"t2","context":"快件正在派送"}])";
    // The steps as they must read. Every Kuaidi100 case that is found expects exactly these.
    const std::vector<std::string> read = {"t1|快件已揽收", "t2|快件正在派送"};
    // Puts the given state field, or nothing, just before the shared data array.
    const auto kuaidi100 = [&](const std::string& state) {
        return FakeReply::Json(R"({"message":"ok","status":"200",)" + state + steps + "}");
    };
    // Known Kuaidi100 states are mapped whether given as a number or a string: 3, 4, 0 and 13 each
    // give their own word. 9, 99, a word, null and a missing state fall back to the rule over the
    // last step, which says 派送, giving 派件中. A mark inside 签收 is removed before the rule runs. A
    // refusal, or steps with HTTP 500, fail with no state.
    ExpectAnswers(
        ProviderKind::Kuaidi100,
        {
            {"a number", kuaidi100(R"("state":3,)"), found, read, "", "已签收"},
            {"a string", kuaidi100(R"("state":"4",)"), found, read, "", "退签"},
            {"0 is the service's word too", kuaidi100(R"("state":"0",)"), found, read, "", "运输中"},
            {"a customs code", kuaidi100(R"("state":13,)"), found, read, "", "清关异常"},
            {"9, which it does not document", kuaidi100(R"("state":9,)"), found, read, "", "派件中"},
            {"99", kuaidi100(R"("state":"99",)"), found, read, "", "派件中"},
            {"a word", kuaidi100(R"("state":"x",)"), found, read, "", "派件中"},
            {"null", kuaidi100(R"("state":null,)"), found, read, "", "派件中"},
            {"missing", kuaidi100(""), found, read, "", "派件中"},
            {"a direction mark inside 签收",
             FakeReply::Json(R"({"data":[{"time":"t","context":"已签\u200e收"}]})"),
             found,
             {"t|已签收"},
             "",
             "已签收"},
            {"a refusal with a state",
             FakeReply::Json(R"({"result":false,"returnCode":"500","state":"3","message":"查无结果"})"),
             failed,
             {},
             "查无结果"},
            {"steps and a state with 500",
             FakeReply::Json(R"({"state":3,)" + steps + "}", 500),
             failed,
             {},
             "查询接口出错(HTTP 500)"},
        });
    // On its way: a word none of 爱查快递's codes gives.
    const std::string onItsWay =
        R"("data":[{"time":"t1","context":"快件已揽收"},{"time":"t2","context":"快件到达【北京转运中心】"}])";
    // The steps as they must read for the IckdSigned cases.
    const std::vector<std::string> readOnItsWay = {"t1|快件已揽收", "t2|快件到达【北京转运中心】"};
    // Puts the given status field, or nothing, after errCode and message and before the steps.
    const auto ickd = [&](const std::string& status) {
        return FakeReply::Json(R"({"errCode":"0","message":"",)" + status + onItsWay + "}");
    };
    // Statuses 2 to 5 give their own words, and 3 is read the same as a number or a string. Status
    // 1, undocumented 6 and a missing status all end in 运输中, the word the last step gives. A
    // non-zero errCode fails with no state, even though status 3 comes with it.
    ExpectAnswers(
        ProviderKind::IckdSigned,
        {
            {"1, normal, says nothing", ickd(R"("status":"1",)"), found, readOnItsWay, "", "运输中"},
            {"2", ickd(R"("status":"2",)"), found, readOnItsWay, "", "派件中"},
            {"3 as a number", ickd(R"("status":3,)"), found, readOnItsWay, "", "已签收"},
            {"3 as a string", ickd(R"("status":"3",)"), found, readOnItsWay, "", "已签收"},
            {"4", ickd(R"("status":4,)"), found, readOnItsWay, "", "退回"},
            {"5", ickd(R"("status":"5",)"), found, readOnItsWay, "", "疑难"},
            {"6, which it does not document", ickd(R"("status":"6",)"), found, readOnItsWay, "", "运输中"},
            {"missing", ickd(""), found, readOnItsWay, "", "运输中"},
            {"an error with a state",
             FakeReply::Json(R"({"status":"3","errCode":"1",)" + steps + "}"),
             failed,
             {},
             "单号不存在"},
        });
}

// A service that echoes the request, or part of it, in any letter case, anywhere in its answer:
// masked before any text is cut to size, so that no run of 8 of a credential's characters is left.
TEST(ProviderAnswer, EveryCredentialIsMaskedWhereverTheAnswerEchoesIt) {
    // Each case puts a credential, whole or partly, where the program reads it: as the code, in
    // the message, or in a step's time and context.
    YJX_SKIP_WITHOUT_TLS_FAKE();
    const auto failed = TrackingResult::Outcome::Failed;
    const auto found = TrackingResult::Outcome::Found;
    const std::string customer = kCustomer, key = kKey, secret = kSecret;
    // Changes case byte by byte. The credentials are plain ASCII, so this gives their lower-case
    // and upper-case forms.
    const auto lower = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const auto upper = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    const auto refusal = [](const std::string& code, const std::string& message) {
        return FakeReply::Json(R"({"result":false,"returnCode":")" + code + R"(","message":")" + message +
                               R"("})");
    };
    const auto steps = [](const std::string& time, const std::string& context) {
        return FakeReply::Json(R"({"message":"ok","status":"200","data":[{"time":")" + time +
                               R"(","context":")" + context + R"("}]})");
    };
    // Masking runs before truncation. The case of kShownCharacters - 9 'x' plus the 32-character
    // customer starts 23 over the limit, but after masking it is kShownCharacters - 6 long, so it
    // shows whole with no ellipsis. Runs of 8 or more, in any case, become "***" and a 7-character
    // run stays. Adjacent credentials merge into one mask, and a direction mark inside a
    // credential does not break the match.
    ExpectAnswers(ProviderKind::Kuaidi100,
                  {
                      {"the customer code as the code, cut to size after it is masked",
                       refusal(customer, ""),
                       failed,
                       {},
                       "查询接口返回错误(代码 ***)"},
                      {"lower case in the message",
                       refusal("400", "customer=" + lower(customer)),
                       failed,
                       {},
                       "customer=***"},
                      {"upper case in the code",
                       refusal("5" + upper(key), ""),
                       failed,
                       {},
                       "查询接口返回错误(代码 5***)"},
                      {"runs of 8 and more are masked, a run of 7 is not",
                       refusal("400", "签名 ABCDEF0123 与 NG5ECRET 不符, 5ecretK"),
                       failed,
                       {},
                       "签名 *** 与 *** 不符, 5ecretK"},
                      {"two credentials side by side are one mask",
                       refusal("400", key + lower(customer) + "!"),
                       failed,
                       {},
                       "***!"},
                      {"a credential at the end of a message as long as is shown",
                       refusal("400", std::string(kShownCharacters - 9, 'x') + customer),
                       failed,
                       {},
                       std::string(kShownCharacters - 9, 'x') + "***"},
                      {"direction marks between a credential's characters",
                       refusal("400", "C0FFEE01\u202E" + customer.substr(8)),
                       failed,
                       {},
                       "***"},
                      {"a step's time and context",
                       steps("2024-05-01 " + lower(key), "由 " + customer + " 揽收"),
                       found,
                       {"2024-05-01 ***|由 *** 揽收"},
                       ""},
                      {"a step that holds a credential and nothing else",
                       steps(key, upper(customer)),
                       found,
                       {"***|***"},
                       ""},
                  });
    // The secret is masked in a message, as a code and within step texts. secret.substr(3, 9) is a
    // 9-character run, long enough to be masked. The id is shown as written.
    ExpectAnswers(
        ProviderKind::IckdSigned,
        {
            {"upper case in the message",
             FakeReply::Json(R"({"status":"0","errCode":"99","message":"secret=)" + upper(secret) +
                             R"(","data":[]})"),
             failed,
             {},
             "secret=***"},
            {"the secret as the code",
             FakeReply::Json(R"({"status":"0","errCode":")" + secret + R"(","data":[]})"),
             failed,
             {},
             "查询接口返回错误(代码 ***)"},
            // The id names the account and goes out in every request; it is no secret.
            {"the id is shown",
             FakeReply::Json(R"({"status":"0","errCode":"99","message":"id=102030","data":[]})"),
             failed,
             {},
             "id=102030"},
            {"a step",
             FakeReply::Json(R"({"status":"3","errCode":"0","data":[{"time":"t)" + secret.substr(3, 9) +
                             R"(","context":"已签收)" + upper(secret) + R"("}]})"),
             found,
             {"t***|已签收***"},
             ""},
        });
}

// A credential is found however a reader would see it: invisible characters between its characters,
// full-width forms, any letter case; a phone number by its digits, whatever separates them. What
// matched, as it was written, becomes "***".
TEST(CredentialMask, FindsACredentialHoweverItIsWritten) {
    // The mask is built from two credentials and one phone number. Apply rewrites the text in
    // place, replacing each match, from its first matched character to its last, with "***".
    const CredentialMask mask({QString::fromLatin1(kKey), QString::fromLatin1(kCustomer)},
                              {u"13812345678"_s});
    struct Case {
        const char* name;
        QString text, shown;
    };
    // Invisible and full-width characters are skipped while matching but are included in what is
    // replaced. A blank breaks a match, so in "kYpL 0ng5ecretKey" only the 12 characters after the
    // blank are masked. A phone matches on 8 or more of its digits, whatever stands between them;
    // seven digits, or the digits of a date, do not.
    const std::vector<Case> cases = {
        {"variation selectors inside", u"key=kYpL0ng\uFE0F5ecretK\uFE0Fey"_s, u"key=***"_s},
        {"a combining grapheme joiner", u"key=kYpL0ng\u034F5ecretKey!"_s, u"key=***!"_s},
        {"a Mongolian variation selector", u"<kYpL0\u180Bng5ecretKey>"_s, u"<***>"_s},
        {"a supplementary variation selector", u"<kYpL0ng5\U000E0100ecretKey>"_s, u"<***>"_s},
        {"tag characters", u"<kYpL\U000E00410ng5ecr\U000E007Fet>"_s, u"<***>"_s},
        {"zero-width, joiners, a soft hyphen, Hangul fillers",
         u"<k\u200BY\u2060p\u00ADL\u31640\uFFA0n\u200Dg5>"_s, u"<***>"_s},
        {"full-width", u"前ｋＹｐＬ０ｎｇ５ｅｃｒｅｔＫｅｙ后"_s, u"前***后"_s},
        {"eight full-width characters of the customer", u"ＡＢＣＤＥＦ０１"_s, u"***"_s},
        {"full-width and invisible together", u"ｋＹｐＬ\uFE0F０ｎｇ５"_s, u"***"_s},
        {"two credentials with a word joiner between are one mask",
         u"kYpL0ng5ecretKey\u2060C0FFEE0123456789!"_s, u"***!"_s},
        {"seven characters are not a credential, invisible or not", u"kYpL0n\u200Bg!"_s, u"kYpL0n\u200Bg!"_s},
        {"a blank is no invisible character", u"kYpL 0ng5ecretKey"_s, u"kYpL ***"_s},
        {"the phone written with hyphens", u"电话 138-1234-5678。"_s, u"电话 ***。"_s},
        {"the phone written with blanks", u"电话 138 1234 5678"_s, u"电话 ***"_s},
        {"the phone with the country code", u"(+86)13812345678"_s, u"(+86)***"_s},
        {"the phone in full-width digits", u"１３８１２３４５６７８"_s, u"***"_s},
        {"eight of its digits", u"尾号12345678"_s, u"尾号***"_s},
        {"whatever stands between its digits goes with them", u"138号1234楼5678"_s, u"***"_s},
        {"seven of its digits are not the phone", u"尾号2345678"_s, u"尾号2345678"_s},
        {"dates and times are not the phone", u"2024-05-01 08:00:00 已签收"_s,
         u"2024-05-01 08:00:00 已签收"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString text = c.text;
        // Apply returns whether it changed anything: true exactly where the expected text differs
        // from the input, false where the two are the same.
        EXPECT_EQ(mask.Apply(text), c.text != c.shown);
        EXPECT_EQ(text, c.shown);
    }
}

// The last four digits of a phone, which 快递100 takes in its place, stand in every date and
// number: they are not masked. A phone number written with separators in youjixing.ini is still
// found by its digits.
TEST(CredentialMask, ThePhonesLastFourDigitsAreNoCredential) {
    // A phone of four digits is shorter than the 8-digit run that masking needs, so nothing here
    // is masked and Apply returns false.
    QString text = u"尾号8000, 2024-05-01 08:00, 单号 SF8000123"_s;
    const QString original = text;
    EXPECT_FALSE(CredentialMask({}, {u"8000"_s}).Apply(text));
    EXPECT_EQ(text, original);
    text = u"电话13812345678"_s;
    // The phone as configured, hyphens included, is matched by its 11 digits against a text
    // written without separators.
    EXPECT_TRUE(CredentialMask({}, {u"138-1234-5678"_s}).Apply(text));
    EXPECT_EQ(text, u"电话***"_s);
}

// Through the whole reading: what shows and what is logged.
TEST(ProviderAnswer, InvisibleCharactersDoNotCarryACredentialPastTheMask) {
    // The same invisible-character tricks are tried in answers that pass through the whole
    // service, with the phone set, so the shown reason, the code and each step must all come out
    // masked.
    YJX_SKIP_WITHOUT_TLS_FAKE();
    const auto failed = TrackingResult::Outcome::Failed;
    const auto found = TrackingResult::Outcome::Found;
    const std::string keyWithSelectors = "kYpL0ng\uFE0F5ecretK\uFE0Fey";  // JSON escapes
    ExpectAnswers(ProviderKind::Kuaidi100,
                  {
                      {"the message",
                       FakeReply::Json(R"({"result":false,"returnCode":"400","message":"key=)" +
                                       keyWithSelectors + R"("})"),
                       failed,
                       {},
                       "key=***"},
                      {"the code",
                       FakeReply::Json("{\"result\":false,\"returnCode\":\"kYpL0ng\u034F5ecretKey\"}"),
                       failed,
                       {},
                       "查询接口返回错误(代码 ***)"},
                      {"a step",
                       FakeReply::Json("{\"data\":[{\"time\":\"C0FFEE01\xF3\xA0\x84\x80"
                                       "23456789\",\"context\":"
                                       "\"由 ｋＹｐＬ０ｎｇ５ｅｃｒｅｔＫｅｙ 揽收,电话 138-1234-5678\"}]}"),
                       found,
                       {"***|由 *** 揽收,电话 ***"},
                       ""},
                  },
                  u"13812345678"_s);

    // A second service is set up so that the one warning logged for a refusal can be checked. The
    // code is the key with selectors inside, and the message holds the phone with a Mongolian
    // selector inside.
    FakeTrackingService fake(test::TestTls());
    fake.SetDefault(FakeReply::Json(R"({"result":false,"returnCode":")" + keyWithSelectors +
                                    R"(","message":"1\u180B3812345678"})"));
    TrackingSettings settings = Settings(ProviderKind::Kuaidi100, fake);
    settings.phone = u"13812345678"_s;
    test::LogCapture log("youjixing.tracking");
    TrackingService service(settings);
    EXPECT_FALSE(test::AnswerTo(service, u"yuantong"_s, u"7151900624"_s).Found());
    const QStringList messages = log.Messages();
    ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages[0].contains(u"returnCode ***"_s)) << messages[0].toStdString();
    // These 7-character pieces are shorter than an 8-character run, so this asks for more than
    // HoldsPartOf would: that nothing of the key or the phone's digits remains in the log line.
    for (const char* part : {"kYpL0ng", "5ecretK", "3812345678"})
        EXPECT_FALSE(messages[0].contains(QLatin1StringView(part))) << messages[0].toStdString();
}

// Direction marks and other format characters from a service are dropped from every shown text;
// control characters still make a message one line and stay in steps, as ever.
TEST(ProviderAnswer, FormatCharactersAreDroppedFromEverythingShown) {
    YJX_SKIP_WITHOUT_TLS_FAKE();
    const auto failed = TrackingResult::Outcome::Failed;
    const auto found = TrackingResult::Outcome::Found;
    ExpectAnswers(
        ProviderKind::Kuaidi100,
        {
            {"steps",
             FakeReply::Json(
                 "{\"data\":[{\"time\":\"\u2066t1\u2069\",\"context\":\"\u202Eevil\u202C\"},"
                 "{\"time\":\"t2\",\"context\":\"\u200E\u202A\u202B\u202D\u2067\u2068a\u200Fb\u061C\"}]}"),
             found,
             {"t1|evil", "t2|ab"},
             ""},
            {"escaped in JSON",
             FakeReply::Json(R"({"data":[{"time":"t","context":"\u202eevil\u202c"}]})"),
             found,
             {"t|evil"},
             ""},
            {"a message",
             FakeReply::Json("{\"result\":false,\"returnCode\":\"400\",\"message\":\"\u202ELIAF\u202C\"}"),
             failed,
             {},
             "LIAF"},
            {"a code",
             FakeReply::Json("{\"result\":false,\"returnCode\":\"\u202E105\u202C\"}"),
             failed,
             {},
             "查询接口返回错误(代码 105)"},
            {"control characters stay in a step",
             FakeReply::Json(R"({"data":[{"time":"t","context":"第一行\n第二行"}]})"),
             found,
             {"t|第一行\n第二行"},
             ""},
        });
    ExpectAnswers(
        ProviderKind::IckdSigned,
        {
            {"steps",
             FakeReply::Json(
                 "{\"status\":\"3\",\"data\":[{\"time\":\"\u202Dt\",\"context\":\"\u202Eevil\"}]}"),
             found,
             {"t|evil"},
             ""},
            {"a message",
             FakeReply::Json(
                 "{\"status\":\"0\",\"errCode\":\"99\",\"message\":\"\u2067LIAF\u2069\",\"data\":[]}"),
             failed,
             {},
             "LIAF"},
        });
}

// An HTTP error is never a found parcel, whatever its body reads as; the service's reason is shown
// when its body gives one, the status otherwise.
TEST(ProviderAnswer, AnErrorStatusFailsWithTheServicesReasonOrTheStatus) {
    // With an error status the body can only supply the reason, never steps. A documented code
    // (21) or a message is shown. Steps, an "ok" message or an empty body fall back to the HTTP
    // status text.
    YJX_SKIP_WITHOUT_TLS_FAKE();
    const auto failed = TrackingResult::Outcome::Failed;
    ExpectAnswers(
        ProviderKind::IckdSigned,
        {
            {"steps with 500",
             FakeReply::Json(R"({"status":"3","errCode":"0","data":[{"time":"t","context":"c"}]})", 500),
             failed,
             {},
             "查询接口出错(HTTP 500)"},
            {"steps and an ok with 404",
             FakeReply::Json(
                 R"({"status":"3","errCode":"0","message":"ok","data":[{"time":"t","context":"c"}]})", 404),
             failed,
             {},
             "查询接口出错(HTTP 404)"},
            {"a documented code with 403",
             FakeReply::Json(R"({"status":"0","errCode":"21","message":"","data":[]})", 403),
             failed,
             {},
             "API被禁用"},
            {"a message with 503",
             FakeReply::Json(R"({"status":"3","message":"服务维护中","data":[{"time":"t","context":"c"}]})",
                             503),
             failed,
             {},
             "服务维护中"},
            {"an empty body with 500", FakeReply::Json("", 500), failed, {}, "查询接口出错(HTTP 500)"},
        });
    // For Kuaidi100 a refusal message or a plain message is shown even under 400 or 502. A 201
    // body is read as an answer; "created" is not JSON, so the query fails with an empty shown
    // reason.
    ExpectAnswers(
        ProviderKind::Kuaidi100,
        {
            {"steps with 500",
             FakeReply::Json(R"({"message":"ok","status":"200","data":[{"time":"t","context":"c"}]})", 500),
             failed,
             {},
             "查询接口出错(HTTP 500)"},
            {"a refusal with 400",
             FakeReply::Json(R"({"result":false,"returnCode":"400","message":"找不到对应公司"})", 400),
             failed,
             {},
             "找不到对应公司"},
            {"a message with 502",
             FakeReply::Json(R"({"message":"网关超时","data":[]})", 502),
             failed,
             {},
             "网关超时"},
            {"a text page with 201 Created is read as an answer",
             FakeReply::Body("created", 201),
             failed,
             {},
             ""},
        });
}

// Codes as the service wrote them, and an answer without a `data` array is not called "ok".
TEST(ProviderAnswer, CodesShowAsWrittenAndAnAnswerWithoutStepsSaysSo) {
    YJX_SKIP_WITHOUT_TLS_FAKE();
    const auto failed = TrackingResult::Outcome::Failed;
    const auto found = TrackingResult::Outcome::Found;
    // A numeric errCode is shown in its shortest form: 1e20 as 1e+20, 1.9, -3. A documented code
    // given as a number (6) maps to its text. 0.0e5 equals zero, so it is no error. data that is a
    // string, missing or an object is unreadable whatever the message says. Numeric times and
    // contexts become text: 20240501.50 becomes "20240501.5" and 1e3 becomes "1000".
    ExpectAnswers(
        ProviderKind::IckdSigned,
        {
            {"an exponent",
             FakeReply::Json(R"({"status":0,"errCode":1e20,"data":[]})"),
             failed,
             {},
             "查询接口返回错误(代码 1e+20)"},
            {"a fraction",
             FakeReply::Json(R"({"status":0,"errCode":1.9,"data":[]})"),
             failed,
             {},
             "查询接口返回错误(代码 1.9)"},
            {"a negative code",
             FakeReply::Json(R"({"status":0,"errCode":-3,"data":[]})"),
             failed,
             {},
             "查询接口返回错误(代码 -3)"},
            {"a word",
             FakeReply::Json(R"({"status":0,"errCode":"E_AUTH","data":[]})"),
             failed,
             {},
             "查询接口返回错误(代码 E_AUTH)"},
            {"a documented code as a number",
             FakeReply::Json(R"({"status":0,"errCode":6,"data":[]})"),
             failed,
             {},
             "快递单号格式错误"},
            {"zero written otherwise is no error",
             FakeReply::Json(R"({"status":"1","errCode":0.0e5,"data":[{"time":"t","context":"c"}]})"),
             found,
             {"t|c"},
             ""},
            {"data as a text, with an ok",
             FakeReply::Json(R"({"status":"1","errCode":"0","message":"ok","data":"none"})"),
             failed,
             {},
             "查询接口的回答无法识别"},
            {"no data, with an OK",
             FakeReply::Json(R"({"status":"1","errCode":"0","message":"OK"})"),
             failed,
             {},
             "查询接口的回答无法识别"},
            {"data as an object",
             FakeReply::Json(R"({"status":"1","data":{"time":"t","context":"c"}})"),
             failed,
             {},
             "查询接口的回答无法识别"},
            {"times and contexts as numbers",
             FakeReply::Json(R"({"status":"1","data":[{"time":20240501.50,"context":1e3}]})"),
             found,
             {"20240501.5|1000"},
             ""},
        });
    // 5.0E2 equals 500 and is shown as "500". A refusal with no returnCode shows the generic text
    // with no code, and an object as data is unreadable.
    ExpectAnswers(ProviderKind::Kuaidi100,
                  {
                      {"a code as a number",
                       FakeReply::Json(R"({"result":false,"returnCode":5.0E2})"),
                       failed,
                       {},
                       "查询接口返回错误(代码 500)"},
                      {"a refusal without a code",
                       FakeReply::Json(R"({"result":false})"),
                       failed,
                       {},
                       "查询接口返回错误"},
                      {"data as an object",
                       FakeReply::Json(R"({"message":"ok","status":"200","data":{}})"),
                       failed,
                       {},
                       "查询接口的回答无法识别"},
                  });
}

// Qt's reader decides what is one JSON object; a number is shown the shortest way that reads back
// the same, and a body that is not one object is refused.
TEST(ServiceAnswer, ReadsNumbersAsNumbersAndRefusesAnythingButOneObject) {
    // These call the reader directly, with no service or TLS fake, so every body shape is tried on
    // its own.
    struct Case {
        const char* name;
        std::string body;
        bool ok;
        std::string code, message;  // "errCode" and "message" as read
    };
    // -0.5e-3 is shown as "-5e-04" and 1E+2 as "100". A message that is an array reads as empty. A
    // BOM before the object is accepted. Leading zeros, plus signs, bare exponents, trailing
    // commas, non-string names and trailing content are all refused.
    const std::vector<Case> cases = {
        {"numbers of every form", R"({"errCode":-0.5e-3,"message":1E+2,"data":[0,1.50]})", true, "-5e-04",
         "100"},
        {"blanks around numbers", " {\"errCode\" :\t12 ,\r\n\"message\":[ 1 ]} ", true, "12", ""},
        {"digits and quotes inside strings stay",
         R"({"errCode":"a\"1,2\\","message":"\\ 4","data":[{"time":3}]})", true, "a\"1,2\\", "\\ 4"},
        {"a UTF-8 BOM", "\xEF\xBB\xBF{\"errCode\":7}", true, "7", ""},
        {"empty", "", false, "", ""},
        {"a BOM alone", "\xEF\xBB\xBF", false, "", ""},
        {"an array", "[1]", false, "", ""},
        {"a number", "1", false, "", ""},
        {"a number as a name", R"({1:2})", false, "", ""},
        {"a number as a later name", R"({"a":1,2:3})", false, "", ""},
        {"a leading zero", R"({"a":01})", false, "", ""},
        {"a plus sign", R"({"a":+1})", false, "", ""},
        {"an exponent without digits", R"({"a":1e})", false, "", ""},
        {"two numbers in a row", R"({"a":1 2})", false, "", ""},
        {"cut short", R"({"data":[{"time":"t")", false, "", ""},
        {"a trailing comma", R"({"data":[1,]})", false, "", ""},
        {"something after the object", R"({"a":1} {})", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FetchResult received;
        received.status = 200;
        received.body = QByteArray::fromStdString(c.body);
        TrackingResult failed;
        // ReadServiceAnswer takes the fetch result by reference and empties its body whether or
        // not it succeeds. On refusal it fills failed.reason with the status and a fixed text.
        const std::optional<QJsonObject> answer = ReadServiceAnswer(received, failed);
        EXPECT_TRUE(received.body.isEmpty()) << "the body is let go";
        ASSERT_EQ(answer.has_value(), c.ok) << failed.reason.toStdString();
        if (!answer) {
            EXPECT_EQ(failed.reason, u"HTTP 200: the answer is not a JSON object"_s);
            continue;
        }
        // TextOf gives a string as written and a number in its shortest form. For an array it
        // gives an empty string, as the "blanks around numbers" case expects for message.
        EXPECT_EQ(TextOf(answer->value(u"errCode"_s)).toStdString(), c.code);
        EXPECT_EQ(TextOf(answer->value(u"message"_s)).toStdString(), c.message);
    }
}

// The steps of `data`: time, or ftime when time says nothing; objects with neither are no step.
TEST(ServiceAnswer, StepsComeFromTheObjectsInData) {
    FetchResult received;
    received.status = 200;
    // An empty string time falls back to ftime, and so does a time that is an object or null; a
    // number in ftime becomes text ("3"). Non-objects, {} and {"other":1} give no step. A context
    // with no time gives "|d". Of the duplicate "time" keys, the last one, "b", is the one read.
    received.body = R"({"data":[{"time":"","ftime":"f1","context":"c"},{"time":{},"ftime":"f2"},)"
                    R"({"time":null,"ftime":3},1,"x",[],null,{},{"other":1},{"context":"d"},)"
                    R"({"time":20240501.50,"context":1e3},{"time":"a","time":"b","context":"e"}]})";
    TrackingResult failed;
    const std::optional<QJsonObject> answer = ReadServiceAnswer(received, failed);
    ASSERT_TRUE(answer.has_value());
    std::vector<std::string> steps;
    for (const TrackingStep& step : StepsOf(answer->value(u"data"_s)))
        steps.push_back((step.time + u'|' + step.description).toStdString());
    EXPECT_EQ(steps, (std::vector<std::string>{"f1|c", "f2|", "3|", "|d", "20240501.5|1000", "b|e"}));
}

TEST(ProviderAnswer, AVeryLongServiceMessageIsShortened) {
    YJX_SKIP_WITHOUT_TLS_FAKE();
    FakeTrackingService fake(test::TestTls());
    TrackingService service(Settings(ProviderKind::Kuaidi100, fake));
    // A 5000-character message is far past kShownCharacters, so it must be cut to exactly that
    // many characters with a single ellipsis after them.
    fake.Queue(FakeReply::Json(R"({"result":false,"returnCode":"400","message":")" + std::string(5000, 'x') +
                               R"("})"));
    const TrackingResult result = test::AnswerTo(service, u"ems"_s, u"EA123456789CN"_s);
    EXPECT_EQ(result.shownReason, QString(kShownCharacters, u'x') + u'…');
}

// Certificates are checked against the system's store and the extra CA file, never skipped; a
// server that never finishes the handshake ends the query within the connect time-out.
TEST(ProviderTls, AnUntrustedOrSilentServerIsAFailedQueryNotAHang) {
    YJX_SKIP_WITHOUT_TLS_FAKE();
    FakeTrackingService fake(test::TestTls());
    fake.SetDefault(
        FakeReply::Json(R"({"message":"ok","status":"200","data":[{"time":"t","context":"c"}]})"));

    // With no CA certificates the fake's certificate fails verification, so the query fails before
    // any request is written, and the fake records the refused handshake.
    TrackingSettings untrusted = Settings(ProviderKind::Kuaidi100, fake);
    untrusted.fetch.caCertificates.clear();
    TrackingResult result = test::AnswerTo(TrackingService(untrusted), u"ems"_s, u"EA123456789CN"_s);
    EXPECT_EQ(result.outcome, TrackingResult::Outcome::Failed);
    EXPECT_TRUE(result.reason.contains(u"transfer failed"_s)) << result.reason.toStdString();
    EXPECT_TRUE(fake.Requests().empty()) << "a request went to a server whose certificate failed";
    EXPECT_TRUE(fake.WaitForFailedHandshakes(1, 5000)) << "the certificate was not refused in the handshake";

    // The same fake with the test CA answers normally, which shows the failure above came from
    // trust and not from the server.
    EXPECT_TRUE(
        test::AnswerTo(TrackingService(Settings(ProviderKind::Kuaidi100, fake)), u"ems"_s, u"EA123456789CN"_s)
            .Found());

    // With handshakes stalled, only connectTimeoutMs (300 here) bounds the wait. The query must
    // fail, and the client must close the connection itself.
    fake.StallHandshakes(true);
    TrackingSettings silent = Settings(ProviderKind::Kuaidi100, fake);
    silent.fetch.connectTimeoutMs = 300;
    result = test::AnswerTo(TrackingService(silent), u"ems"_s, u"EA123456789CN"_s);
    EXPECT_EQ(result.outcome, TrackingResult::Outcome::Failed);
    EXPECT_TRUE(result.reason.contains(u"transfer failed"_s)) << result.reason.toStdString();
    EXPECT_TRUE(fake.WaitForClosedByClient(1, 5000));
}

// The plain-HTTP fake stands in for a server that would take a secure query back to plain HTTP.
TEST(ProviderTls, ARedirectFromHttpsToPlainHttpIsNotFollowed) {
    YJX_SKIP_WITHOUT_TLS_FAKE();
    // Built without the test TLS argument; the comment above calls it the plain-HTTP fake. The
    // secure fake redirects to it, and it must receive nothing.
    FakeTrackingService plain;
    plain.SetDefault(
        FakeReply::Json(R"({"message":"ok","status":"200","data":[{"time":"t","context":"c"}]})"));
    FakeTrackingService fake(test::TestTls());
    fake.SetDefault(FakeReply::Redirect("http://" + plain.Host() + "/poll/query.do"));
    EXPECT_FALSE(
        test::AnswerTo(TrackingService(Settings(ProviderKind::Kuaidi100, fake)), u"ems"_s, u"EA123456789CN"_s)
            .Found());
    EXPECT_EQ(fake.Requests().size(), 1u);
    EXPECT_TRUE(plain.Requests().empty());
}

// The signed requests carry credentials (a sign, a customer code) and the services document no
// redirect: none is followed, to another host or to the same one, and the user is told why.
TEST(ProviderRedirect, NoRedirectIsFollowedAndTheFailureSaysSo) {
    YJX_SKIP_WITHOUT_TLS_FAKE();
    FakeTrackingService fake(test::TestTls());
    FakeTrackingService elsewhere(test::TestTls());
    elsewhere.SetDefault(FakeReply::Json(
        R"({"status":"3","errCode":"0","message":"ok","data":[{"time":"t","context":"c"}]})"));
    // A second TLS fake on another port acts as the foreign host. Any request reaching it fails
    // the case.
    const std::string otherHost = "https://localhost:" + std::to_string(elsewhere.Port());
    struct Case {
        const char* name;
        ProviderKind kind;
        FakeReply reply;
    };
    const std::vector<Case> cases = {
        {"快递100, 307 to another host", ProviderKind::Kuaidi100,
         FakeReply::Redirect(otherHost + "/poll/query.do", 307)},
        {"快递100, 308 to another host", ProviderKind::Kuaidi100,
         FakeReply::Redirect(otherHost + "/poll/query.do", 308)},
        {"快递100, 302 to the same host", ProviderKind::Kuaidi100, FakeReply::Redirect("/poll/query2.do")},
        {"爱查快递, 302 to another host", ProviderKind::IckdSigned, FakeReply::Redirect(otherHost + "/?x=1")},
        {"爱查快递, 307 to the same host", ProviderKind::IckdSigned, FakeReply::Redirect("/other", 307)},
    };
    // Counts requests to the main fake across cases. Each case must add exactly one, the
    // redirected request never being re-sent anywhere.
    std::size_t asked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.SetDefault(c.reply);
        TrackingService service(Settings(c.kind, fake));
        // A fresh capture per case, so that exactly one warning is attributed to each query.
        test::LogCapture log("youjixing.tracking");
        const TrackingResult result = test::AnswerTo(service, u"yuantong"_s, u"7151900624"_s);
        EXPECT_EQ(result.outcome, TrackingResult::Outcome::Failed);
        EXPECT_EQ(result.shownReason, u"查询接口要求转到其他地址,为免泄露密钥已拒绝"_s);
        EXPECT_EQ(fake.Requests().size(), ++asked);
        EXPECT_TRUE(elsewhere.Requests().empty()) << elsewhere.Requests().front();
        const QStringList messages = log.Messages();
        ASSERT_EQ(messages.size(), 1);
        // The logged status is read from the reply itself, so 302, 307 and 308 each appear in
        // their own warning.
        EXPECT_TRUE(messages[0].contains(
            QStringLiteral("HTTP %1: a redirect elsewhere, not followed").arg(c.reply.status)))
            << messages[0].toStdString();
    }
}

// A failed query leaves one warning with its reason, and no credential even where the service echoes
// one back.
TEST(ProviderLog, AFailedQueryLeavesOneWarningWithoutCredentials) {
    YJX_SKIP_WITHOUT_TLS_FAKE();
    FakeTrackingService fake(test::TestTls());
    struct Case {
        const char* name;
        ProviderKind kind;
        QString company;
        FakeReply reply;
        bool trusted;
        QString logged;  // part of the one warning
    };
    // Every credential value, the id among them, in one string. Each refusal echoes it, so the one
    // warning must hold the code or the reason but none of the three secrets.
    const std::string echo = std::string(kId) + " " + kSecret + " " + kCustomer + " " + kKey;
    const std::vector<Case> cases = {
        {"爱查快递 refuses and echoes the secret", ProviderKind::IckdSigned, u"yuantong"_s,
         FakeReply::Json(R"({"status":"0","errCode":"99","message":")" + echo + R"(","data":[]})"), true,
         u"HTTP 200: errCode 99"_s},
        {"快递100 refuses and echoes its credentials", ProviderKind::Kuaidi100, u"yuantong"_s,
         FakeReply::Json(R"({"result":false,"returnCode":")" + std::string(kKey) + kCustomer +
                         R"(","message":")" + echo + R"("})"),
         true, u"HTTP 200: returnCode ***"_s},
        {"快递100 does not carry the company", ProviderKind::Kuaidi100, u"fengda"_s, FakeReply::Json("{}"),
         true, u"the service does not carry fengda"_s},
        {"an untrusted certificate", ProviderKind::Kuaidi100, u"yuantong"_s, FakeReply::Json("{}"), false,
         u"transfer failed: "_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.SetDefault(c.reply);
        TrackingSettings settings = Settings(c.kind, fake);
        // Clearing the CA makes the certificate untrusted, so the warning carries the transfer
        // failure.
        if (!c.trusted) settings.fetch.caCertificates.clear();
        TrackingService service(settings);
        test::LogCapture log("youjixing.tracking");
        EXPECT_FALSE(test::AnswerTo(service, c.company, u"7151900624"_s).Found());
        const QStringList messages = log.Messages();
        ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
        EXPECT_TRUE(messages[0].startsWith(u"warning: "_s)) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(c.logged)) << messages[0].toStdString();
        // Only whole credentials are checked here; the masking tests above cover runs of 8
        // characters.
        for (const char* credential : {kSecret, kCustomer, kKey})
            EXPECT_FALSE(messages[0].contains(QLatin1StringView(credential))) << messages[0].toStdString();
    }
}

// Waits for what the service detected under this id. A detection never told fails here.
CourierDetection DetectionOf(TrackingService& service, const QString& number) {
    // The spy is made before Detect so that a signal emitted early is not missed. Signals for
    // other ids are passed over, and seen keeps their place across waits so none is read twice; up
    // to 30 s is allowed for each wait.
    QSignalSpy detections(&service, &TrackingService::detected);
    const quint64 query = service.Detect(number);
    for (qsizetype seen = 0;;) {
        for (; seen < detections.size(); ++seen) {
            if (detections[seen][0].value<quint64>() == query)
                return detections[seen][1].value<CourierDetection>();
        }
        if (!detections.wait(30000)) {
            ADD_FAILURE() << "no detection told for " << query;
            return {};
        }
    }
}

// Detection is a GET to /autonumber/auto with num and key percent-encoded in the URL. In the
// second case '&', '=', '%', '#', '+', '/', '?' and the number's UTF-8 are all escaped, so neither
// value can add or end a parameter.
TEST(Kuaidi100Detection, IsTheDocumentedGetWithTheNumberAndTheKeyInTheUrl) {
    YJX_SKIP_WITHOUT_TLS_FAKE();
    FakeTrackingService fake(test::TestTls());
    fake.SetDefault(FakeReply::Json(R"([{"lengthPre":15,"comCode":"yuantong","name":"圆通速递"}])"));
    struct Case {
        const char* name;
        QString number, key;
        std::string target;  // as the fake must receive it
    };
    const std::vector<Case> cases = {
        {"plain", u"YT9693083639795"_s, QString::fromLatin1(kKey),
         "/autonumber/auto?num=YT9693083639795&key=" + std::string(kKey)},
        {"what would break the query string, in the number and in the key", u"号 1&key=2%#"_s, u"k+/=&?"_s,
         "/autonumber/auto?num=%E5%8F%B7%201%26key%3D2%25%23&key=k%2B%2F%3D%26%3F"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        TrackingSettings settings = Settings(ProviderKind::Kuaidi100, fake);
        // The detection key is taken from settings.secret, so each case can set its own.
        settings.secret = cases[i].key;
        TrackingService service(settings);
        ASSERT_TRUE(service.DetectsCouriers());
        EXPECT_EQ(DetectionOf(service, cases[i].number).companyCodes, QStringList{u"yuantong"_s});
        ASSERT_EQ(fake.Requests().size(), i + 1);
        const Head head = ParseHead(fake.Requests()[i]);
        EXPECT_EQ(head.method, "GET");
        EXPECT_EQ(head.target, cases[i].target);
        EXPECT_EQ(head.lines,
                  (std::vector<std::string>{"Host: " + fake.Host(), "Accept-Encoding: gzip, deflate",
                                            "User-Agent: youjixing/1.0", "Accept: application/json"}));
        EXPECT_TRUE(fake.Bodies()[i].empty());
    }
}

// Whatever the answer, the built-in couriers among the candidates by classic code, or why there are
// none: for the log, and the service's own words (masked) for the user.
TEST(Kuaidi100Detection, ReadsTheCandidatesAndEveryRefusal) {
    YJX_SKIP_WITHOUT_TLS_FAKE();
    FakeTrackingService fake(test::TestTls());
    TrackingService service(Settings(ProviderKind::Kuaidi100, fake));
    struct Case {
        const char* name;
        FakeReply reply;
        QStringList codes;
        QString reason;  // part of it, and of the one warning when there are no codes
        QString shown;
    };
    const std::string key = kKey;
    // A service code is mapped to its classic code (youzhengguonei to pingyou), and the service's
    // order is kept with duplicates dropped. Empty codes, non-objects and unknown codes are
    // skipped. With no codes, the reason says why, and shownReason holds the service's message or
    // a text chosen by code (601, 201, others). An error status overrides any candidates it
    // carries.
    const std::vector<Case> cases = {
        {"one candidate",
         FakeReply::Json(R"([{"lengthPre":13,"comCode":"youzhengguonei","name":"邮政"}])"),
         {u"pingyou"_s},
         u""_s,
         u""_s},
        {"several: the service's order, each once, only the built-in ones",
         FakeReply::Json(
             R"([{"comCode":"huitongkuaidi"},{"comCode":"jd"},{"comCode":"ems"},{"comCode":"huitongkuaidi"},)"
             R"({"comCode":""},{"name":"圆通速递"},7,{"comCode":"yuantong"}])"),
         {u"huitong"_s, u"ems"_s, u"yuantong"_s},
         u""_s,
         u""_s},
        {"after a byte-order mark",
         FakeReply::Json("\xEF\xBB\xBF[{\"comCode\":\"ems\"}]"),
         {u"ems"_s},
         u""_s,
         u""_s},
        {"none built in",
         FakeReply::Json(R"([{"comCode":"jd"},{"comCode":""},{"comCode":"dhlen"}])"),
         {},
         u"HTTP 200: no built-in courier among the candidates: jd, dhlen"_s,
         u""_s},
        {"an empty list", FakeReply::Json("[]"), {}, u"HTTP 200: no candidates"_s, u""_s},
        {"601 with its message",
         FakeReply::Json(R"({"returnCode":"601","message":"POLL: KEY 已过期","result":false})"),
         {},
         u"HTTP 200: returnCode 601"_s,
         u"POLL: KEY 已过期"_s},
        {"601 without one",
         FakeReply::Json(R"({"returnCode":"601","result":false})"),
         {},
         u"HTTP 200: returnCode 601"_s,
         u"快递100 账号未开通单号识别(代码 601)"_s},
        {"201 without one",
         FakeReply::Json(R"({"returnCode":201,"message":""})"),
         {},
         u"HTTP 200: returnCode 201"_s,
         u"快递100 认为这不是有效的快递单号(代码 201)"_s},
        {"another code without one",
         FakeReply::Json(R"({"returnCode":"701","message":"ok"})"),
         {},
         u"HTTP 200: returnCode 701"_s,
         u"快递100 单号识别返回错误(代码 701)"_s},
        {"a message that echoes the key, on two lines",
         FakeReply::Json(R"({"returnCode":")" + key + R"(","message":"key\n)" + key + R"( 无效"})"),
         {},
         u"HTTP 200: returnCode ***"_s,
         u"key *** 无效"_s},
        {"an object without either",
         FakeReply::Json(R"({"comCode":"ems"})"),
         {},
         u"HTTP 200: an object, not a list of candidates"_s,
         u""_s},
        {"not JSON",
         FakeReply::Body("<html>ems</html>"),
         {},
         u"HTTP 200: the answer is not a JSON array"_s,
         u""_s},
        {"a JSON string",
         FakeReply::Json(R"("ems")"),
         {},
         u"HTTP 200: the answer is not a JSON array"_s,
         u""_s},
        {"HTTP 500 with an error page",
         FakeReply::Body("<html>500</html>", 500),
         {},
         u"HTTP 500: an error status"_s,
         u""_s},
        {"HTTP 500 with a list of candidates",
         FakeReply::Json(R"([{"comCode":"ems"}])", 500),
         {},
         u"HTTP 500: an error status"_s,
         u""_s},
        {"HTTP 503 with the service's reason",
         FakeReply::Json(R"({"returnCode":"503","message":"系统繁忙"})", 503),
         {},
         u"HTTP 503: returnCode 503"_s,
         u"系统繁忙"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.Queue(c.reply);
        test::LogCapture log("youjixing.tracking");
        const CourierDetection detection = DetectionOf(service, u"7151900624"_s);
        EXPECT_EQ(detection.companyCodes, c.codes);
        EXPECT_EQ(detection.shownReason, c.shown);
        EXPECT_TRUE(detection.reason.contains(c.reason)) << detection.reason.toStdString();
        const QStringList messages = log.Messages();
        // A detection that yields codes logs nothing; one that yields none leaves exactly one
        // warning, and that warning contains the reason.
        if (!c.codes.isEmpty()) {
            EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
            continue;
        }
        ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
        EXPECT_TRUE(messages[0].startsWith(u"warning: 快递100 courier detection found none: "_s))
            << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(c.reason)) << messages[0].toStdString();
        for (const QString& text : {messages[0], detection.reason, detection.shownReason}) {
            EXPECT_FALSE(HoldsPartOf(text, QLatin1StringView(kKey))) << text.toStdString();
            // The detection URL carries the key as key=, so the text "key=" must appear in no
            // reason and no warning.
            EXPECT_FALSE(text.contains(u"key="_s)) << text.toStdString();
        }
    }
}

// The URL carries the key: a redirect is followed to the same host only.
TEST(Kuaidi100Detection, ARedirectToAnotherHostIsNotFollowed) {
    YJX_SKIP_WITHOUT_TLS_FAKE();
    FakeTrackingService fake(test::TestTls());
    FakeTrackingService elsewhere(test::TestTls());
    elsewhere.SetDefault(FakeReply::Json(R"([{"comCode":"ems"}])"));
    TrackingService service(Settings(ProviderKind::Kuaidi100, fake));
    struct Case {
        const char* name;
        FakeReply reply;
        QStringList codes;
        // requests is cumulative across cases. A redirect to another host adds one request. A
        // redirect to the same host adds two: the redirect and the followed request.
        std::size_t requests;  // the fake's, in all, once told
    };
    const std::vector<Case> cases = {
        {"another host",
         FakeReply::Redirect("https://localhost:" + std::to_string(elsewhere.Port()) + "/x"),
         {},
         1},
        {"another name of the same machine",
         FakeReply::Redirect("https://localhost:" + std::to_string(fake.Port()) + "/x", 307),
         {},
         2},
        {"the same host", FakeReply::Redirect("/autonumber/auto2?x=1"), {u"yuantong"_s}, 4},
    };
    // Queued replies are used first, so the redirect comes from the queue and the followed request
    // gets this default.
    fake.SetDefault(FakeReply::Json(R"([{"comCode":"yuantong"}])"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.Queue(c.reply);
        const CourierDetection detection = DetectionOf(service, u"7151900624"_s);
        EXPECT_EQ(detection.companyCodes, c.codes);
        if (c.codes.isEmpty()) {
            EXPECT_TRUE(detection.reason.contains(u"a redirect elsewhere, not followed"_s))
                << detection.reason.toStdString();
            EXPECT_TRUE(detection.shownReason.isEmpty()) << detection.shownReason.toStdString();
        }
        EXPECT_EQ(fake.Requests().size(), c.requests);
        EXPECT_TRUE(elsewhere.Requests().empty());
    }
    // The last request was the followed one, at the target the redirect named.
    EXPECT_EQ(ParseHead(fake.Requests().back()).target, "/autonumber/auto2?x=1");
}

// Detections and queries share one id space: each is told under its own id, and a cancelled one is
// never told, its transfer stopped.
TEST(Kuaidi100Detection, ACancelledDetectionIsNeverTold) {
    YJX_SKIP_WITHOUT_TLS_FAKE();
    FakeTrackingService fake(test::TestTls());
    // AnswerWhere matches on text in the request, so the two numbers, and the query path, each get
    // their own reply; 111111 is never answered.
    fake.AnswerWhere("num=111111&", FakeReply::Never());
    fake.AnswerWhere("num=222222&", FakeReply::Json(R"([{"comCode":"ems"}])"));
    fake.AnswerWhere("/poll/query.do",
                     FakeReply::Json(R"({"message":"ok","data":[{"time":"t","context":"c"}]})"));
    TrackingService service(Settings(ProviderKind::Kuaidi100, fake));
    test::LogCapture log("youjixing.tracking");
    QSignalSpy detections(&service, &TrackingService::detected);
    QSignalSpy answers(&service, &TrackingService::answered);
    const quint64 waiting = service.Detect(u"111111"_s);
    ASSERT_TRUE(fake.WaitForRequests(1, 5000));
    // Cancelling must close the connection that is still waiting, not just drop the result later.
    service.Cancel(waiting);
    EXPECT_TRUE(fake.WaitForClosedByClient(1, 5000)) << "the cancelled transfer kept its connection";

    // One whose answer has come but has not been handed over yet.
    const quint64 toldLate = service.Detect(u"222222"_s);
    ASSERT_TRUE(fake.WaitForRequests(2, 5000));
    // Ask and Detect draw their ids from the same counter. Four requests are then expected in all:
    // 111111, the first 222222, this query and the second 222222.
    const quint64 query = service.Ask(u"ems"_s, u"222222"_s);
    const quint64 after = service.Detect(u"222222"_s);
    ASSERT_TRUE(fake.WaitForRequests(4, 5000));
    // Cancelled after its request went out and possibly after its answer came back, but before
    // delivery; it must still never be told.
    service.Cancel(toldLate);
    EXPECT_EQ(QSet<quint64>({waiting, toldLate, query, after}).size(), 4);
    // The spy may already hold the signal, so it waits only when the signal has not yet come.
    if (detections.isEmpty()) {
        ASSERT_TRUE(detections.wait(10000));
    }
    if (answers.isEmpty()) {
        ASSERT_TRUE(answers.wait(10000));
    }
    ASSERT_EQ(detections.size(), 1);
    EXPECT_EQ(detections[0][0].value<quint64>(), after);
    EXPECT_EQ(detections[0][1].value<CourierDetection>().companyCodes, QStringList{u"ems"_s});
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0][0].value<quint64>(), query);
    // Cancelling is not a failure, so no warning is logged for either cancelled detection.
    EXPECT_TRUE(log.Messages().isEmpty()) << log.Messages().join(u'\n').toStdString();

    // CancelAll stops a detection too.
    FakeTrackingService silent(test::TestTls());
    silent.SetDefault(FakeReply::Never());
    TrackingService other(Settings(ProviderKind::Kuaidi100, silent));
    QSignalSpy otherDetections(&other, &TrackingService::detected);
    other.Detect(u"111111"_s);
    ASSERT_TRUE(silent.WaitForRequests(1, 5000));
    // CancelAll must close the pending detection's connection, and processEvents then gives any
    // late signal a chance to arrive before the check.
    other.CancelAll();
    EXPECT_TRUE(silent.WaitForClosedByClient(1, 5000)) << "the cancelled transfer kept its connection";
    QCoreApplication::processEvents();
    EXPECT_TRUE(otherDetections.isEmpty());
}

// Only 快递100 can tell; asked anyway, another service tells of no courier, through the event loop,
// and sends nothing.
TEST(CourierDetection, OnlyKuaidi100Detects) {
    // Plain fake: these kinds never connect, and the final check is that it saw no request.
    FakeTrackingService fake;
    for (const ProviderKind kind : {ProviderKind::Classic, ProviderKind::IckdSigned}) {
        TrackingService service(Settings(kind, fake));
        EXPECT_FALSE(service.DetectsCouriers());
        QSignalSpy detections(&service, &TrackingService::detected);
        test::LogCapture log("youjixing.tracking");
        const quint64 query = service.Detect(u"7151900624"_s);
        // The empty answer is not emitted inside Detect; it comes later through the event loop,
        // which is why the spy is empty here and must wait.
        EXPECT_TRUE(detections.isEmpty());
        ASSERT_TRUE(detections.wait(5000));
        EXPECT_EQ(detections[0][0].value<quint64>(), query);
        EXPECT_TRUE(detections[0][1].value<CourierDetection>().companyCodes.isEmpty());
        EXPECT_EQ(log.Messages().size(), 1);
        // Cancelled before the event loop runs, so its queued empty answer is never delivered and
        // the count stays at 1.
        service.Cancel(service.Detect(u"7151900624"_s));
        QCoreApplication::processEvents();
        EXPECT_EQ(detections.size(), 1);
    }
    EXPECT_TRUE(fake.Requests().empty());
    EXPECT_TRUE(TrackingService(Settings(ProviderKind::Kuaidi100, fake)).DetectsCouriers());
}

#ifdef _WIN32
// The Windows program's HTTPS, through Schannel, against the TLS fake of a build that has one:
// windows_tls.sh starts it, as 快递100, and names its host (127.0.0.1:port) in YJX_WINDOWS_TLS_HOST.
class WindowsTls : public ::testing::Test {
protected:
    void SetUp() override {
        const QString host = qEnvironmentVariable("YJX_WINDOWS_TLS_HOST");
        if (host.isEmpty()) GTEST_SKIP() << "no TLS fake to ask: windows_tls.sh runs these beside one";
        port = host.section(u':', -1).toStdString();
    }

    // Joins each step as "time|description", the same form the other tests compare.
    static std::vector<std::string> Steps(const TrackingResult& result) {
        std::vector<std::string> steps;
        for (const TrackingStep& step : result.steps)
            steps.push_back((step.time + u'|' + step.description).toStdString());
        return steps;
    }

    // A query that fails on the certificate: no steps, libcurl's words for a certificate that fails
    // verification (not for a failed connection), and one warning that says so.
    static void ExpectUntrusted(const TrackingSettings& settings) {
        // Capture starts before the query, so the one warning of the failure is recorded.
        test::LogCapture log("youjixing.tracking");
        const TrackingResult result =
            test::AnswerTo(TrackingService(settings), u"yuantong"_s, u"7151900624"_s);
        EXPECT_EQ(result.outcome, TrackingResult::Outcome::Failed);
        EXPECT_TRUE(result.steps.empty());
        EXPECT_TRUE(result.reason.startsWith(u"transfer failed: SSL peer certificate"_s))
            << result.reason.toStdString();
        const QStringList messages = log.Messages();
        ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
        EXPECT_TRUE(messages[0].contains(result.reason)) << messages[0].toStdString();
    }

    // These three steps are the fixed answer expected from the external fake for any yuantong
    // query.
    static void ExpectTheFakesSteps(const std::string& host) {
        const TrackingResult result = test::AnswerTo(TrackingService(Settings(ProviderKind::Kuaidi100, host)),
                                                     u"yuantong"_s, u"7151900624"_s);
        ASSERT_TRUE(result.Found()) << result.reason.toStdString();
        EXPECT_EQ(Steps(result), (std::vector<std::string>{"2024-05-01 09:12:00|【深圳】快件已揽收",
                                                           "2024-05-02 11:30:00|快件到达【北京转运中心】",
                                                           "2024-05-03 16:05:00|已签收"}));
    }

    std::string port;
};

TEST_F(WindowsTls, WithTheTestCaAsCaFileTheFakesStepsArrive) {
    ExpectTheFakesSteps("localhost:" + port);
}

// A CA file of certificates, none of them the one that signed the fake's: the server's own
// certificate, which is no CA.
TEST_F(WindowsTls, ACaFileWithoutTheFakesCaLeavesItsCertificateUntrusted) {
    TrackingSettings settings = Settings(ProviderKind::Kuaidi100, "localhost:" + port);
    // The server's own certificate, as the only entry in the CA list, is not a CA, so the chain
    // cannot be verified.
    settings.fetch.caCertificates = test::PemOf(test::TestTls().certificateFile);
    ExpectUntrusted(settings);
}

// Without a CA file Schannel checks the certificate itself, against the system's roots.
TEST_F(WindowsTls, WithoutACaFileTheCertificateIsUntrusted) {
    // Skipped where ntdll exports wine_get_version, since, as the skip message says, that Schannel
    // accepts any certificate without a CA file.
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        GTEST_SKIP() << "Wine's Schannel accepts any certificate unless it is given a CA file";
    TrackingSettings settings = Settings(ProviderKind::Kuaidi100, "localhost:" + port);
    // With the CA list empty, Schannel checks the certificate against the system's roots, where
    // the test CA is not found.
    settings.fetch.caCertificates.clear();
    ExpectUntrusted(settings);
}
#endif

}  // namespace
}  // namespace yjx
