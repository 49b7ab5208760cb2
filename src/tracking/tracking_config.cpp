#include "tracking/tracking_config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>

namespace yjx {
namespace {

const QString kGroup = QStringLiteral("tracking");
const QStringList kKeys = {QStringLiteral("provider"), QStringLiteral("host"),   QStringLiteral("key"),
                           QStringLiteral("id"),       QStringLiteral("secret"), QStringLiteral("customer"),
                           QStringLiteral("ca_file")};

struct Reader {
    QSettings& file;
    std::vector<SettingsProblem>& problems;

    void Problem(const QString& key, const QString& reason) { problems.push_back({key, reason}); }

    // The trimmed text of a key; a value Qt split at its commas is refused, not glued back.
    QString Value(const QString& key) {
        const QVariant value = file.value(key);
        if (value.typeId() == QMetaType::QStringList) {
            Problem(key, QStringLiteral("含有逗号的值须用双引号括起来"));
            return {};
        }
        return value.toString().trimmed();
    }

    QString Required(const QString& key) {
        QString value = Value(key);
        if (value.isEmpty() && file.value(key).typeId() != QMetaType::QStringList)
            Problem(key, file.contains(key) ? QStringLiteral("不能为空") : QStringLiteral("缺少此项"));
        return value;
    }
};

bool IsHost(const QString& host) {
    static const QRegularExpression pattern(
        QStringLiteral("^(?:[A-Za-z0-9.-]+|\\[[0-9A-Fa-f:.]+\\])(?::[0-9]{1,5})?$"));
    return pattern.match(host).hasMatch();
}

bool AllOf(const QString& text, bool (*test)(QChar)) {
    for (const QChar c : text) {
        if (!test(c)) return false;
    }
    return true;
}

bool IsAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
bool IsAsciiLetterOrDigit(QChar c) {
    return IsAsciiDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}
// Anything but blanks and control characters: the value goes into a URL, a form or a digest.
bool IsVisible(QChar c) {
    return c.isPrint() && !c.isSpace();
}

// The number of the first line that holds something but no '=' and is no section or comment; 0
// when there is none.
int UnreadableLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    int number = 0;
    while (!file.atEnd()) {
        ++number;
        QByteArray line = file.readLine();
        if (number == 1 && line.startsWith("\xEF\xBB\xBF")) line.remove(0, 3);
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#') || line.startsWith('[') ||
            line.contains('='))
            continue;
        return number;
    }
    return 0;
}

}  // namespace

SettingsReading ReadTrackingSettings(const QString& path, const TrackingSettings& builtIn) {
    SettingsReading reading{builtIn, {}};
    if (!QFileInfo::exists(path)) return reading;

    QSettings file(path, QSettings::IniFormat);
    std::vector<SettingsProblem>& problems = reading.problems;
    Reader read{file, problems};
    if (!QFileInfo(path).isReadable() || file.status() == QSettings::AccessError) {
        read.Problem(QString::fromLatin1(kSettingsFileName), QStringLiteral("无法读取此文件"));
        return reading;
    }
    // Qt's reader passes over a line that is neither a key nor a section; the user should hear of it.
    if (const int line = UnreadableLine(path)) {
        read.Problem(QString::fromLatin1(kSettingsFileName),
                     QStringLiteral("第 %1 行既不是“名称 = 值”,也不是“[节名]”或注释").arg(line));
        return reading;
    }
    if (file.status() == QSettings::FormatError) {
        read.Problem(QString::fromLatin1(kSettingsFileName),
                     QStringLiteral("文件格式有误:每行应为“名称 = 值”、“[节名]”或以分号开头的注释"));
        return reading;
    }
    for (const QString& key : file.allKeys()) {
        const QStringList parts = key.split(QLatin1Char('/'));
        if (parts.size() != 2 || parts[0] != kGroup || !kKeys.contains(parts[1]))
            read.Problem(key, QStringLiteral("未知的设置项(可用的是 [tracking] 节中的 "
                                             "provider、host、key、id、secret、customer、ca_file)"));
    }

    file.beginGroup(kGroup);
    TrackingSettings settings = builtIn;
    const QString provider = read.Value(QStringLiteral("provider")).toLower();
    QString defaultHost = builtIn.host;
    const QString keyEntry = QStringLiteral("key");
    const QString visibleOnly = QStringLiteral("不能含有空白或控制字符");
    if (provider.isEmpty() || provider == QLatin1StringView("classic")) {
        settings.provider = ProviderKind::Classic;
        if (file.contains(keyEntry)) {
            const QString key = read.Required(keyEntry);
            if (!AllOf(key, IsAsciiLetterOrDigit))
                read.Problem(keyEntry, QStringLiteral("只能由字母和数字组成"));
            settings.accessKey = key;
        }
    } else if (provider == QLatin1StringView("ickd-signed")) {
        settings.provider = ProviderKind::IckdSigned;
        defaultHost = QStringLiteral("api.ickd.cn");
        const QString id = read.Required(QStringLiteral("id"));
        if (!id.isEmpty() && !AllOf(id, IsAsciiDigit))
            read.Problem(QStringLiteral("id"), QStringLiteral("必须是数字"));
        settings.id = id;
        const QString secret = read.Required(QStringLiteral("secret"));
        if (!AllOf(secret, IsVisible)) read.Problem(QStringLiteral("secret"), visibleOnly);
        settings.secret = secret;
    } else if (provider == QLatin1StringView("kuaidi100")) {
        settings.provider = ProviderKind::Kuaidi100;
        defaultHost = QStringLiteral("poll.kuaidi100.com");
        const QString customer = read.Required(QStringLiteral("customer"));
        if (!AllOf(customer, IsVisible)) read.Problem(QStringLiteral("customer"), visibleOnly);
        settings.customer = customer;
        const QString key = read.Required(keyEntry);
        if (!AllOf(key, IsVisible)) read.Problem(keyEntry, visibleOnly);
        settings.secret = key;
    } else {
        read.Problem(QStringLiteral("provider"),
                     QStringLiteral("未知的查询接口“%1”(可选 classic、ickd-signed、kuaidi100)")
                         .arg(provider.left(40)));
    }

    const QString hostEntry = QStringLiteral("host");
    const QString host = file.contains(hostEntry) ? read.Required(hostEntry) : defaultHost;
    if (!host.isEmpty() && !IsHost(host))
        read.Problem(hostEntry, QStringLiteral("应为主机名或地址,可带“:端口”"));
    settings.host = host;

    const QString caFileEntry = QStringLiteral("ca_file");
    if (file.contains(caFileEntry)) {
        QString caFile = read.Required(caFileEntry);
        if (!caFile.isEmpty()) {
            // A relative path is taken from the settings file's folder, not from wherever the program
            // was started.
            caFile = QDir(QFileInfo(path).absolutePath()).absoluteFilePath(caFile);
            const QFileInfo info(caFile);
            if (!info.isFile() || !info.isReadable())
                read.Problem(caFileEntry, QStringLiteral("找不到此文件或无法读取"));
            settings.fetch.caFile = QDir::toNativeSeparators(caFile);
        }
    }
    file.endGroup();

    if (problems.empty()) reading.settings = std::move(settings);
    return reading;
}

QString SettingsProblemsMessage(const std::vector<SettingsProblem>& problems) {
    QString message = QStringLiteral("youjixing.ini 中的设置有误,程序将使用内置的查询接口:");
    for (const SettingsProblem& problem : problems) message += u'\n' + problem.key + u':' + problem.reason;
    return message;
}

}  // namespace yjx
