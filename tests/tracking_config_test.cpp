// youjixing.ini: absent, for each service, and wrong in the ways a hand-edited file goes wrong.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <future>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "support/qt_print.h"
#include "tracking/tracking_config.h"
#include "tracking/tracking_provider.h"

namespace yjx {
namespace {

using namespace Qt::StringLiterals;

// The tests' own CA certificate, beside the installed example in the source tree.
QString TestFile(const QString& name) {
    // The example ini's folder, then ../tests/data/tls/; cleanPath folds the "..". For example,
    // a/b/youjixing.ini with "ca.pem" gives a/tests/data/tls/ca.pem.
    return QDir::cleanPath(QFileInfo(QStringLiteral(YJX_EXAMPLE_INI)).absolutePath() +
                           QStringLiteral("/../tests/data/tls/") + name);
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    // A file that cannot be opened fails the test but still returns an empty array, so the caller
    // goes on.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

TrackingSettings BuiltIn() {
    // A host, key and timeout that no test file names, so a test can tell when the built-in
    // settings came through untouched; 1234 ms appears in no file.
    TrackingSettings settings{u"api.example.test"_s, u"BUILTINKEY0123"_s};
    settings.fetch.connectTimeoutMs = 1234;
    return settings;
}

class TrackingConfigTest : public ::testing::Test {
protected:
    // Truncate lets each case of a loop rewrite the same name. The full path is returned for
    // ReadTrackingSettings.
    QString Write(const std::string& text, const QString& name = QStringLiteral("youjixing.ini")) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Raw bytes are written as given, so byte order marks, lone CRs and non-UTF-8 bytes reach
        // the reader unchanged.
        file.write(text.data(), static_cast<qint64>(text.size()));
        return file.fileName();
    }
    // The settings path, whether or not a file has been written there.
    QString Path() const { return dir.filePath(QStringLiteral("youjixing.ini")); }

    // Keys are kept in the order the reading lists its problems, so comparing the lists checks
    // that order too.
    static QStringList Keys(const SettingsReading& reading) {
        QStringList keys;
        for (const SettingsProblem& problem : reading.problems) keys.append(problem.key);
        return keys;
    }

    // A fresh folder for each test, removed with the fixture.
    QTemporaryDir dir;
};

TEST_F(TrackingConfigTest, WithoutTheFileTheBuiltInServiceIsUsedAsItIs) {
    const SettingsReading reading = ReadTrackingSettings(Path(), BuiltIn());
    EXPECT_TRUE(reading.problems.empty());
    EXPECT_EQ(reading.settings.provider, ProviderKind::Classic);
    EXPECT_EQ(reading.settings.host, u"api.example.test"_s);
    EXPECT_EQ(reading.settings.accessKey, u"BUILTINKEY0123"_s);
    EXPECT_EQ(reading.settings.fetch.connectTimeoutMs, 1234);
    EXPECT_TRUE(reading.settings.fetch.caCertificates.isEmpty());
    // Reading a missing file must leave it missing.
    EXPECT_FALSE(QFile::exists(Path())) << "reading created the file";
}

TEST_F(TrackingConfigTest, ReadsEachServiceWithItsDefaultsAndCredentials) {
    // A CA file must now hold a certificate, so the fixture is a real one rather than an empty file.
    const QString caFile = dir.filePath(QStringLiteral("proxy-ca.pem"));
    // The case with ca_file = proxy-ca.pem expects the bytes of this copy, so a relative ca_file
    // name is looked up in the settings file's folder, not the current one.
    ASSERT_TRUE(QFile::copy(TestFile(QStringLiteral("ca.pem")), caFile));
    // Empty strings stand for fields the file must leave empty. caFile chooses whether the
    // certificates must equal the copied file or be empty.
    struct Case {
        const char* name;
        std::string file;
        ProviderKind provider;
        QString host, accessKey, id, secret, customer;
        bool caFile;
    };
    // The cases show what each service overrides. ickd-signed moves the host to api.ickd.cn but
    // keeps the built-in key. kuaidi100's key lands in secret, not accessKey, and it ignores id
    // and the other secret. A leading UTF-8 byte order mark is skipped.
    const std::vector<Case> cases = {
        {"an empty file", "", ProviderKind::Classic, u"api.example.test"_s, u"BUILTINKEY0123"_s, u""_s, u""_s,
         u""_s, false},
        {"classic with its own host and key",
         "; 注释\n[tracking]\nprovider = classic\nhost = 127.0.0.1:8080\nkey = ABCdef123\n",
         ProviderKind::Classic, u"127.0.0.1:8080"_s, u"ABCdef123"_s, u""_s, u""_s, u""_s, false},
        {"the signed form, upper case and blanks around values",
         "[tracking]\nprovider = ICKD-Signed \nid = 102030\nsecret = 3f1c0a9e\nca_file = proxy-ca.pem\n",
         ProviderKind::IckdSigned, u"api.ickd.cn"_s, u"BUILTINKEY0123"_s, u"102030"_s, u"3f1c0a9e"_s, u""_s,
         true},
        {"快递100 with a host of its own and other services' keys kept",
         "\xEF\xBB\xBF[tracking]\nprovider=kuaidi100\ncustomer=C0FFEE\nkey=k-Y_p.L\nhost=127.0.0.1:9443\n"
         "id=102030\nsecret=unused\n",
         ProviderKind::Kuaidi100, u"127.0.0.1:9443"_s, u"BUILTINKEY0123"_s, u""_s, u"k-Y_p.L"_s, u"C0FFEE"_s,
         false},
        {"快递100 at its own host", "[tracking]\nprovider=kuaidi100\ncustomer=C\nkey=K\n",
         ProviderKind::Kuaidi100, u"poll.kuaidi100.com"_s, u"BUILTINKEY0123"_s, u""_s, u"K"_s, u"C"_s, false},
        {"a quoted value keeps its comma", "[tracking]\nprovider=ickd-signed\nid=1\nsecret=\"a,b\"\n",
         ProviderKind::IckdSigned, u"api.ickd.cn"_s, u"BUILTINKEY0123"_s, u"1"_s, u"a,b"_s, u""_s, false},
        // Qt's reader cut these at the ';' without a word, or split them at the ','.
        {"a value is all that follows the '=', ';' and ',' included",
         "[tracking]\nprovider=ickd-signed\nid=1\nsecret = ab;cd,ef#gh\\n==\n", ProviderKind::IckdSigned,
         u"api.ickd.cn"_s, u"BUILTINKEY0123"_s, u"1"_s, u"ab;cd,ef#gh\\n=="_s, u""_s, false},
        {"快递100's key and customer with a ';'",
         "[tracking]\nprovider=kuaidi100\ncustomer = C0;FFEE\nkey = AB;CD\n", ProviderKind::Kuaidi100,
         u"poll.kuaidi100.com"_s, u"BUILTINKEY0123"_s, u""_s, u"AB;CD"_s, u"C0;FFEE"_s, false},
        {"only one pair of quotes is taken off",
         "[tracking]\nprovider=kuaidi100\ncustomer = \"\"C\"\"\nkey = \"K\n", ProviderKind::Kuaidi100,
         u"poll.kuaidi100.com"_s, u"BUILTINKEY0123"_s, u""_s, u"\"K"_s, u"\"C\""_s, false},
        {"'#' and indented comments, CR and CRLF line ends, a comment in the local code page",
         "# \xd7\xa2\xca\xcd\r[tracking]\r\n  ; host = 1\r#host = 2\nprovider=kuaidi100\rcustomer=C\rkey=K",
         ProviderKind::Kuaidi100, u"poll.kuaidi100.com"_s, u"BUILTINKEY0123"_s, u""_s, u"K"_s, u"C"_s, false},
        {"the lowest port", "[tracking]\nhost = 127.0.0.1:1\n", ProviderKind::Classic, u"127.0.0.1:1"_s,
         u"BUILTINKEY0123"_s, u""_s, u""_s, u""_s, false},
        {"the highest port", "[tracking]\nhost = [::1]:65535\n", ProviderKind::Classic, u"[::1]:65535"_s,
         u"BUILTINKEY0123"_s, u""_s, u""_s, u""_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case rewrites the same youjixing.ini, so nothing carries over from the case
        // before.
        const SettingsReading reading = ReadTrackingSettings(Write(c.file), BuiltIn());
        EXPECT_TRUE(reading.problems.empty()) << SettingsProblemsMessage(reading.problems).toStdString();
        // phone stays empty when the file names none.
        EXPECT_TRUE(reading.settings.phone.isEmpty());
        EXPECT_EQ(reading.settings.provider, c.provider);
        EXPECT_EQ(reading.settings.host, c.host);
        EXPECT_EQ(reading.settings.accessKey, c.accessKey);
        EXPECT_EQ(reading.settings.id, c.id);
        EXPECT_EQ(reading.settings.secret, c.secret);
        EXPECT_EQ(reading.settings.customer, c.customer);
        // No file touches the fetch timeout; it stays the built-in 1234.
        EXPECT_EQ(reading.settings.fetch.connectTimeoutMs, 1234);
        // The settings hold the CA file's bytes, not its path.
        EXPECT_EQ(reading.settings.fetch.caCertificates, c.caFile ? Contents(caFile) : QByteArray());
    }
}

// 快递100 tells the courier from a number at a host of its own; a host the file names serves both.
TEST_F(TrackingConfigTest, Kuaidi100DetectsAtItsOwnHostUnlessTheFileNamesOne) {
    struct Case {
        const char* name;
        std::string file;
        QString detectHost;
        QByteArray detection, query;  // the URLs; no detection for a service that cannot tell
    };
    const std::vector<Case> cases = {
        {"快递100 at its own hosts", "[tracking]\nprovider=kuaidi100\ncustomer=C\nkey=K&1\n",
         u"www.kuaidi100.com"_s, "https://www.kuaidi100.com/autonumber/auto?num=YT%2B1&key=K%261",
         "https://poll.kuaidi100.com/poll/query.do"},
        {"快递100 at a host the file names",
         "[tracking]\nprovider=kuaidi100\ncustomer=C\nkey=K\nhost=127.0.0.1:9443\n", u""_s,
         "https://127.0.0.1:9443/autonumber/auto?num=YT%2B1&key=K", "https://127.0.0.1:9443/poll/query.do"},
        {"快递100 at the host it is anyway",
         "[tracking]\nprovider=kuaidi100\ncustomer=C\nkey=K\nhost=poll.kuaidi100.com\n", u""_s,
         "https://poll.kuaidi100.com/autonumber/auto?num=YT%2B1&key=K",
         "https://poll.kuaidi100.com/poll/query.do"},
        {"the signed 爱查快递", "[tracking]\nprovider=ickd-signed\nid=1\nsecret=S\n", u""_s, "", ""},
        {"the classic service", "[tracking]\nprovider=classic\n", u""_s, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SettingsReading reading = ReadTrackingSettings(Write(c.file), BuiltIn());
        ASSERT_TRUE(reading.problems.empty()) << SettingsProblemsMessage(reading.problems).toStdString();
        // detectHost is set only when 快递100 keeps its own hosts.
        EXPECT_EQ(reading.settings.detectHost, c.detectHost);
        const std::unique_ptr<TrackingProvider> provider = MakeTrackingProvider(reading.settings);
        // A service detects couriers exactly when its case gives a detection URL.
        EXPECT_EQ(provider->DetectsCouriers(), !c.detection.isEmpty());
        // Services that cannot detect get no requests built here.
        if (c.detection.isEmpty()) continue;
        EXPECT_EQ(provider->DetectionRequest(u"YT+1"_s).url, c.detection);
        // Only the URL is compared; the query URL carries no parameters of its own.
        EXPECT_EQ(provider->BuildRequest(u"yuantong"_s, u"YT+1"_s, 0).url, c.query);
    }
}

// 快递100 asks for it with 顺丰 and 中通: the whole number or its last four digits.
TEST_F(TrackingConfigTest, APhoneNumberIsReadAsDigits) {
    // Four digits, an 11-digit mobile number, and a 15-digit one with a 0086 prefix: all within
    // the 4 to 20 digits allowed.
    for (const char* phone : {"8000", "13800138000", "008613800138000"}) {
        SCOPED_TRACE(phone);
        const SettingsReading reading = ReadTrackingSettings(
            Write(std::string("[tracking]\nprovider=kuaidi100\ncustomer=C\nkey=K\nphone = ") + phone + "\n"),
            BuiltIn());
        EXPECT_TRUE(reading.problems.empty()) << SettingsProblemsMessage(reading.problems).toStdString();
        // The number is kept exactly as written, leading zeros included.
        EXPECT_EQ(reading.settings.phone, QString::fromLatin1(phone));
    }
}

TEST_F(TrackingConfigTest, EachProblemIsNamedAndTheBuiltInServiceIsUsed) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> keys;
        const char* reason;  // of the first problem, UTF-8
    };
    const std::vector<Case> cases = {
        {"a missing secret", "[tracking]\nprovider=ickd-signed\nid=102030\n", {"secret"}, "缺少此项"},
        {"an empty secret", "[tracking]\nprovider=ickd-signed\nid=102030\nsecret=\n", {"secret"}, "不能为空"},
        {"a missing key and customer", "[tracking]\nprovider=kuaidi100\n", {"customer", "key"}, "缺少此项"},
        {"an unknown service",
         "[tracking]\nprovider=kuaidi1000\n",
         {"provider"},
         "未知的查询接口“kuaidi1000”(可选 classic、ickd-signed、kuaidi100)"},
        {"an id that is not a number",
         "[tracking]\nprovider=ickd-signed\nid=12a\nsecret=s\n",
         {"id"},
         "必须是数字"},
        {"a classic key with other characters", "[tracking]\nkey=AB&id=1\n", {"key"}, "只能由字母和数字组成"},
        {"a host with a path",
         "[tracking]\nhost=example.com/evil?x=\n",
         {"host"},
         "应为主机名或地址,可带“:端口”"},
        {"a CA file that is not there",
         "[tracking]\nca_file=/nonexistent/ca.pem\n",
         {"ca_file"},
         "找不到此文件或无法读取"},
        {"an unknown key", "[tracking]\nprovider=classic\nsecrte=x\n", {"tracking/secrte"}, nullptr},
        {"a key outside the section", "provider=kuaidi100\n", {"provider"}, nullptr},
        {"a broken line",
         "[tracking]\nprovider=kuaidi100\r\n  customer C\nkey=K\n",
         {"youjixing.ini"},
         "第 3 行既不是“名称 = 值”,也不是“[节名]”或注释"},
        {"an unclosed section",
         "[tracking\nprovider=kuaidi100\n",
         {"youjixing.ini"},
         "第 1 行既不是“名称 = 值”,也不是“[节名]”或注释"},
        {"a line with no name",
         "[tracking]\n = x\n",
         {"youjixing.ini"},
         "第 2 行既不是“名称 = 值”,也不是“[节名]”或注释"},
        {"keys are case-sensitive", "[tracking]\nProvider=kuaidi100\n", {"tracking/Provider"}, nullptr},
        {"sections are case-sensitive", "[Tracking]\nprovider=kuaidi100\n", {"Tracking/provider"}, nullptr},
        {"a classic key cut at a ';' no more", "[tracking]\nkey = AB;CD\n", {"key"}, "只能由字母和数字组成"},
        {"a service left on above the one meant",
         "[tracking]\nprovider = classic\n;provider = ickd-signed\nprovider = kuaidi100\ncustomer=C\nkey=K\n",
         {"provider"},
         "出现了不止一次(第 2 行和第 4 行)"},
        {"a value that is not UTF-8",
         "[tracking]\nprovider=ickd-signed\nid=1\nsecret=\xc3\xdc\xd4\xbf\n",
         {"youjixing.ini"},
         "第 4 行不是 UTF-8 编码的文字"},
        {"port 0", "[tracking]\nhost = 127.0.0.1:0\n", {"host"}, "端口应在 1 到 65535 之间"},
        {"port 65536", "[tracking]\nhost = example.com:65536\n", {"host"}, "端口应在 1 到 65535 之间"},
        {"port 99999", "[tracking]\nhost = [::1]:99999\n", {"host"}, "端口应在 1 到 65535 之间"},
        {"a port of six digits",
         "[tracking]\nhost = example.com:123456\n",
         {"host"},
         "端口应在 1 到 65535 之间"},
        {"a phone number with a dash",
         "[tracking]\nprovider=kuaidi100\ncustomer=C\nkey=K\nphone=138-0013-8000\n",
         {"phone"},
         "应为手机号或其后四位(4 到 20 位数字)"},
        {"three digits of a phone number", "[tracking]\nphone=123\n", {"phone"}, nullptr},
        {"a megabyte of comments",
         std::string(1 << 20, ';'),
         {"youjixing.ini"},
         "文件过大(设置文件不会超过 64 KiB)"},
    };
    // Each case expects every listed problem, in order. For example, a missing customer and key
    // give two problems, customer first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SettingsReading reading = ReadTrackingSettings(Write(c.file), BuiltIn());
        QStringList keys;
        for (const std::string& key : c.keys) keys.append(QString::fromStdString(key));
        EXPECT_EQ(Keys(reading), keys);
        // Only the first problem's reason is checked, and only when the case gives one; an empty
        // list has already failed the key comparison.
        if (c.reason && !reading.problems.empty()) {
            EXPECT_EQ(reading.problems[0].reason, QString::fromUtf8(c.reason));
        }
        // Any problem discards the whole file: the built-in service is used, and even valid values
        // such as an id or secret are not applied.
        EXPECT_EQ(reading.settings.provider, ProviderKind::Classic);
        EXPECT_EQ(reading.settings.host, u"api.example.test"_s);
        EXPECT_EQ(reading.settings.accessKey, u"BUILTINKEY0123"_s);
        EXPECT_TRUE(reading.settings.secret.isEmpty());
        EXPECT_TRUE(reading.settings.fetch.caCertificates.isEmpty());
    }
}

// libcurl would refuse a CA file without a whole certificate in PEM form, and then fail every query
// with no word of why; the file is checked once at start-up instead.
TEST_F(TrackingConfigTest, ACaFileMustHoldWholePemCertificates) {
    const QByteArray ca = Contents(TestFile(QStringLiteral("ca.pem")));
    const QByteArray server = Contents(TestFile(QStringLiteral("server.pem")));
    ASSERT_TRUE(ca.startsWith("-----BEGIN CERTIFICATE-----\n")) << ca.toStdString();
    // Stripping the two markers and decoding the rest gives the certificate's DER bytes; the
    // assertion below checks they start with 0x30, the DER SEQUENCE tag.
    QByteArray der = ca;
    der.replace("-----BEGIN CERTIFICATE-----", "").replace("-----END CERTIFICATE-----", "");
    der = QByteArray::fromBase64(der);
    QByteArray lineLost = ca;
    // The BEGIN line ends before offset 40, so the first newline from there ends the first base64
    // line. The 65 bytes removed are the next 64 base64 characters and their newline.
    lineLost.remove(lineLost.indexOf('\n', 40) + 1, 65);  // the certificate's second line of base64
    QByteArray notBase64 = ca;
    // Offset 30 lies in the first base64 line, just past the 28-byte BEGIN line. "*!?*" are not
    // base64 characters.
    notBase64.replace(30, 4, "*!?*");
    // Guards the fixture assumptions the corrupt variants rely on, so a changed ca.pem fails here
    // rather than in a puzzling case.
    ASSERT_TRUE(der.startsWith('\x30') && lineLost.size() == ca.size() - 65);
    struct Case {
        const char* name;
        QByteArray content;
        bool accepted;
    };
    // A bundle may mix comments, CRLF and several certificates, but each certificate in it must be
    // whole; a good one followed by a broken one is refused. Markers with no body between them
    // count as no certificate.
    const std::vector<Case> cases = {
        {"the tests' CA", ca, true},
        {"a bundle with comments and CRLF line ends",
         "# company proxy\r\n" + QByteArray(ca).replace("\n", "\r\n") + "\r\n# server\r\n" + server, true},
        {"an empty file", "", false},
        {"text", "company proxy CA: ask the IT desk\n", false},
        {"the certificate as DER", der, false},
        {"a private key alone", Contents(TestFile(QStringLiteral("server.key"))), false},
        {"a certificate that lost a line", lineLost, false},
        {"a certificate whose body is not base64", notBase64, false},
        {"a certificate without its end", ca.left(ca.indexOf("-----END")), false},
        {"a good certificate, then a broken one", ca + lineLost, false},
        {"only the markers", "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The CA file's name has a blank in it, which the ca_file value below must keep.
        Write(c.content.toStdString(), QStringLiteral("proxy ca.pem"));
        const SettingsReading reading =
            ReadTrackingSettings(Write("[tracking]\nca_file = proxy ca.pem\n"), BuiltIn());
        if (c.accepted) {
            EXPECT_TRUE(reading.problems.empty()) << SettingsProblemsMessage(reading.problems).toStdString();
            // An accepted file is stored byte for byte, comments and CRLF included.
            EXPECT_EQ(reading.settings.fetch.caCertificates, c.content);
        } else {
            // A bad CA file is one problem under ca_file, not a problem with the settings file
            // itself.
            EXPECT_EQ(Keys(reading), QStringList{u"ca_file"_s});
            if (!reading.problems.empty()) {
                EXPECT_EQ(reading.problems[0].reason,
                          u"其中没有 PEM 格式的证书(“-----BEGIN CERTIFICATE-----”至“-----END "
                          u"CERTIFICATE-----”),或有一份已损坏"_s);
            }
            EXPECT_TRUE(reading.settings.fetch.caCertificates.isEmpty());
        }
    }
}

// A bundle is a few hundred KiB; a file past the cap is some other file, refused by its size.
TEST_F(TrackingConfigTest, ACaFileOverItsCapIsRefused) {
    const QByteArray ca = Contents(TestFile(QStringLiteral("ca.pem")));
    for (const auto& [bytes, accepted] :
         std::vector<std::pair<qint64, bool>>{{4 << 20, true}, {(4 << 20) + 1, false}}) {
        SCOPED_TRACE(bytes);
        // Whole copies of the certificate fill the size as far as they go, and newlines pad the
        // rest, so the accepted bundle is still valid PEM.
        QByteArray bundle = ca.repeated(bytes / ca.size());
        bundle.append(QByteArray(bytes - bundle.size(), '\n'));
        ASSERT_EQ(bundle.size(), bytes);
        Write(bundle.toStdString(), QStringLiteral("bundle.pem"));
        const SettingsReading reading =
            ReadTrackingSettings(Write("[tracking]\nca_file = bundle.pem\n"), BuiltIn());
        if (accepted) {
            EXPECT_TRUE(reading.problems.empty()) << SettingsProblemsMessage(reading.problems).toStdString();
            EXPECT_EQ(reading.settings.fetch.caCertificates.size(), bytes);
        } else {
            // ASSERT, not EXPECT, because problems[0] is read next.
            ASSERT_EQ(Keys(reading), QStringList{u"ca_file"_s});
            EXPECT_EQ(reading.problems[0].reason, u"文件过大(超过 4 MiB),不像是 CA 证书文件"_s);
            EXPECT_TRUE(reading.settings.fetch.caCertificates.isEmpty());
        }
    }
}

TEST_F(TrackingConfigTest, OnlyARegularFileIsRead) {
    // Made once and reused by the case that names it as the CA file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("a folder")));
    struct Case {
        const char* name;
        QString settingsLinksTo;  // empty: the settings file is a folder
        QString caFile;           // when empty, the settings are what is refused
    };
    const std::vector<Case> cases = {
        {"a folder named youjixing.ini", {}, {}},
        {"a folder as the CA file", {}, u"a folder"_s},
#ifdef _WIN32
        {"a device as the CA file", {}, u"NUL"_s},
#else
        {"a device", u"/dev/null"_s, {}},
        {"a device as the CA file", {}, u"/dev/zero"_s},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears whatever the previous case left. Either a file or a folder may stand at the path,
        // so both removals are tried and their failures ignored.
        QFile::remove(Path());
        QDir(dir.path()).rmdir(QStringLiteral("youjixing.ini"));
        if (!c.caFile.isEmpty())
            Write("[tracking]\nca_file = " + c.caFile.toStdString() + "\n");
        else if (c.settingsLinksTo.isEmpty())
            ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("youjixing.ini")));
        else
            ASSERT_TRUE(QFile::link(c.settingsLinksTo, Path()));
        const SettingsReading reading = ReadTrackingSettings(Path(), BuiltIn());
        // Exactly one problem: a refused file gives no further complaints about its contents.
        ASSERT_EQ(reading.problems.size(), 1u) << SettingsProblemsMessage(reading.problems).toStdString();
        // A refused settings file is named "youjixing.ini" with its own reason. A refused CA file
        // gets the same reason as a missing one.
        if (c.caFile.isEmpty()) {
            EXPECT_EQ(reading.problems[0].key, u"youjixing.ini"_s);
            EXPECT_EQ(reading.problems[0].reason, u"无法读取此文件"_s);
        } else {
            EXPECT_EQ(reading.problems[0].key, u"ca_file"_s);
            EXPECT_EQ(reading.problems[0].reason, u"找不到此文件或无法读取"_s);
        }
        EXPECT_EQ(reading.settings.host, u"api.example.test"_s);
    }
}

#ifndef _WIN32
// A FIFO in place of the file held start-up forever in open(), waiting for a writer.
TEST_F(TrackingConfigTest, AFifoIsRefusedWithoutWaitingForAWriter) {
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    // The FIFO is made with mode 0600, owner read and write only.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        const char* name;
        QString settings;
        const char* key;
    };
    const std::vector<Case> cases = {
        {"as the settings file", fifo, "youjixing.ini"},
        {"as the CA file", Write("[tracking]\nca_file = fifo\n"), "ca_file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto reading =
            std::async(std::launch::async, [&] { return ReadTrackingSettings(c.settings, BuiltIn()); });
        // Not a measure of speed: only a way for a reader stuck in open() to fail the test instead of
        // hanging it. Opening the FIFO from this side lets it go on, to an empty file.
        if (reading.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "reading waited for a writer";
            // Opening for reading and writing without blocking acts as the missing writer. The
            // blocked reader goes on, so the future's destructor, which waits for the async
            // thread, can finish. The return then skips the remaining case, which would block the
            // same way.
            const int unblock = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
            ::unlink(QFile::encodeName(fifo).constData());
            if (unblock >= 0) ::close(unblock);
            return;
        }
        const SettingsReading result = reading.get();
        // The FIFO is reported once, under the key the case names.
        EXPECT_EQ(Keys(result), QStringList{QString::fromUtf8(c.key)});
        EXPECT_EQ(result.settings.host, u"api.example.test"_s);
    }
}
#endif

#ifdef _WIN32
// Windows has no FIFOs; a file it cannot read is one another program holds open without sharing it,
// as an editor or a virus scanner may. Once let go, the same file reads.
TEST_F(TrackingConfigTest, AFileHeldWithoutSharingIsReportedAsUnreadable) {
    const QString ca = dir.filePath(QStringLiteral("held.pem"));
    ASSERT_TRUE(QFile::copy(TestFile(QStringLiteral("ca.pem")), ca));
    struct Case {
        const char* name;
        std::string settings;
        QString held;
        const char* key;
        const char* reason;  // UTF-8
    };
    const std::vector<Case> cases = {
        {"the settings file", "[tracking]\nhost = 127.0.0.1:8080\n", Path(), "youjixing.ini",
         "无法读取此文件"},
        {"the CA file", "[tracking]\nca_file = held.pem\n", ca, "ca_file", "找不到此文件或无法读取"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For the CA case, this file names held.pem, so only the CA file is held.
        Write(c.settings);
        const HANDLE held =
            CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(c.held).utf16()),
                        GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE) << GetLastError();
        const SettingsReading reading = ReadTrackingSettings(Path(), BuiltIn());
        // The handle is closed before the assertions that follow, so a failed ASSERT does not
        // leave the file held for the rest of the run.
        CloseHandle(held);
        ASSERT_EQ(Keys(reading), QStringList{QString::fromUtf8(c.key)});
        EXPECT_EQ(reading.problems[0].reason, QString::fromUtf8(c.reason));
        EXPECT_EQ(reading.settings.host, u"api.example.test"_s);
        // The same file, once let go, reads without problems.
        const SettingsReading released = ReadTrackingSettings(Path(), BuiltIn());
        EXPECT_TRUE(released.problems.empty()) << SettingsProblemsMessage(released.problems).toStdString();
    }
}
#endif

TEST_F(TrackingConfigTest, TheInstalledExampleReadsAsTheBuiltInService) {
    // The shipped example must cause no problem and change nothing in the built-in service.
    const SettingsReading reading = ReadTrackingSettings(QStringLiteral(YJX_EXAMPLE_INI), BuiltIn());
    EXPECT_TRUE(reading.problems.empty()) << SettingsProblemsMessage(reading.problems).toStdString();
    EXPECT_EQ(reading.settings.provider, ProviderKind::Classic);
    EXPECT_EQ(reading.settings.host, u"api.example.test"_s);
    EXPECT_EQ(reading.settings.accessKey, u"BUILTINKEY0123"_s);
}

TEST_F(TrackingConfigTest, TheMessageNamesKeysAndReasonsButNoValue) {
    // "KEY SECRET" has a blank in it and is refused. The customer value is valid and gets no line.
    const SettingsReading reading =
        ReadTrackingSettings(Write("[tracking]\nprovider=kuaidi100\ncustomer=CUSTOMER-SECRET\nkey=KEY "
                                   "SECRET\nca_file=missing.pem\n"),
                             BuiltIn());
    const QString message = SettingsProblemsMessage(reading.problems);
    // A heading line, then one "key:reason" line for each problem in file order, with a full-width
    // colon.
    EXPECT_EQ(message,
              u"youjixing.ini 中的设置有误,程序将使用内置的查询接口:\n"
              u"key:不能含有空白或控制字符\n"
              u"ca_file:找不到此文件或无法读取"_s);
    // No part of either secret value appears in the message.
    EXPECT_FALSE(message.contains(u"SECRET"_s));
}

}  // namespace
}  // namespace yjx
