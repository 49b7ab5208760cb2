// youjixing.ini: absent, for each service, and wrong in the ways a hand-edited file goes wrong.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/qt_print.h"
#include "tracking/tracking_config.h"

namespace yjx {
namespace {

using namespace Qt::StringLiterals;

TrackingSettings BuiltIn() {
    TrackingSettings settings{u"api.example.test"_s, u"BUILTINKEY0123"_s};
    settings.fetch.idleWaitMs = 1234;
    return settings;
}

class TrackingConfigTest : public ::testing::Test {
protected:
    QString Write(const std::string& text) {
        QFile file(Path());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
        return Path();
    }
    QString Path() const { return dir.filePath(QStringLiteral("youjixing.ini")); }

    static QStringList Keys(const SettingsReading& reading) {
        QStringList keys;
        for (const SettingsProblem& problem : reading.problems) keys.append(problem.key);
        return keys;
    }

    QTemporaryDir dir;
};

TEST_F(TrackingConfigTest, WithoutTheFileTheBuiltInServiceIsUsedAsItIs) {
    const SettingsReading reading = ReadTrackingSettings(Path(), BuiltIn());
    EXPECT_TRUE(reading.problems.empty());
    EXPECT_EQ(reading.settings.provider, ProviderKind::Classic);
    EXPECT_EQ(reading.settings.host, u"api.example.test"_s);
    EXPECT_EQ(reading.settings.accessKey, u"BUILTINKEY0123"_s);
    EXPECT_EQ(reading.settings.fetch.idleWaitMs, 1234);
    EXPECT_TRUE(reading.settings.fetch.caFile.isEmpty());
    EXPECT_FALSE(QFile::exists(Path())) << "reading created the file";
}

TEST_F(TrackingConfigTest, ReadsEachServiceWithItsDefaultsAndCredentials) {
    QFile ca(dir.filePath(QStringLiteral("proxy-ca.pem")));
    ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
    ca.close();
    struct Case {
        const char* name;
        std::string file;
        ProviderKind provider;
        QString host, accessKey, id, secret, customer;
        bool caFile;
    };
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SettingsReading reading = ReadTrackingSettings(Write(c.file), BuiltIn());
        EXPECT_TRUE(reading.problems.empty()) << SettingsProblemsMessage(reading.problems).toStdString();
        EXPECT_EQ(reading.settings.provider, c.provider);
        EXPECT_EQ(reading.settings.host, c.host);
        EXPECT_EQ(reading.settings.accessKey, c.accessKey);
        EXPECT_EQ(reading.settings.id, c.id);
        EXPECT_EQ(reading.settings.secret, c.secret);
        EXPECT_EQ(reading.settings.customer, c.customer);
        EXPECT_EQ(reading.settings.fetch.idleWaitMs, 1234);
        EXPECT_EQ(reading.settings.fetch.caFile,
                  c.caFile ? QDir::toNativeSeparators(ca.fileName()) : QString());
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
        {"an unquoted comma",
         "[tracking]\nprovider=ickd-signed\nid=1\nsecret=a,b\n",
         {"secret"},
         "含有逗号的值须用双引号括起来"},
        {"a broken line",
         "[tracking]\nprovider=kuaidi100\r\n  customer C\nkey=K\n",
         {"youjixing.ini"},
         "第 3 行既不是“名称 = 值”,也不是“[节名]”或注释"},
        {"an unclosed section", "[tracking\nprovider=kuaidi100\n", {"youjixing.ini"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SettingsReading reading = ReadTrackingSettings(Write(c.file), BuiltIn());
        QStringList keys;
        for (const std::string& key : c.keys) keys.append(QString::fromStdString(key));
        EXPECT_EQ(Keys(reading), keys);
        if (c.reason && !reading.problems.empty()) {
            EXPECT_EQ(reading.problems[0].reason, QString::fromUtf8(c.reason));
        }
        EXPECT_EQ(reading.settings.provider, ProviderKind::Classic);
        EXPECT_EQ(reading.settings.host, u"api.example.test"_s);
        EXPECT_EQ(reading.settings.accessKey, u"BUILTINKEY0123"_s);
        EXPECT_TRUE(reading.settings.secret.isEmpty());
        EXPECT_TRUE(reading.settings.fetch.caFile.isEmpty());
    }
}

TEST_F(TrackingConfigTest, TheInstalledExampleReadsAsTheBuiltInService) {
    const SettingsReading reading = ReadTrackingSettings(QStringLiteral(YJX_EXAMPLE_INI), BuiltIn());
    EXPECT_TRUE(reading.problems.empty()) << SettingsProblemsMessage(reading.problems).toStdString();
    EXPECT_EQ(reading.settings.provider, ProviderKind::Classic);
    EXPECT_EQ(reading.settings.host, u"api.example.test"_s);
    EXPECT_EQ(reading.settings.accessKey, u"BUILTINKEY0123"_s);
}

TEST_F(TrackingConfigTest, TheMessageNamesKeysAndReasonsButNoValue) {
    const SettingsReading reading =
        ReadTrackingSettings(Write("[tracking]\nprovider=kuaidi100\ncustomer=CUSTOMER-SECRET\nkey=KEY "
                                   "SECRET\nca_file=missing.pem\n"),
                             BuiltIn());
    const QString message = SettingsProblemsMessage(reading.problems);
    EXPECT_EQ(message,
              u"youjixing.ini 中的设置有误,程序将使用内置的查询接口:\n"
              u"key:不能含有空白或控制字符\n"
              u"ca_file:找不到此文件或无法读取"_s);
    EXPECT_FALSE(message.contains(u"SECRET"_s));
}

}  // namespace
}  // namespace yjx
