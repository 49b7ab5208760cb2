#include "tracking/tracking_config.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringConverter>
#include <QStringList>
#include <map>

namespace yjx {
namespace {

const QString kGroup = QStringLiteral("tracking");
const QStringList kKeys = {QStringLiteral("provider"), QStringLiteral("host"),   QStringLiteral("key"),
                           QStringLiteral("id"),       QStringLiteral("secret"), QStringLiteral("customer"),
                           QStringLiteral("phone"),    QStringLiteral("ca_file")};

// A settings file is a few hundred bytes; one far larger is some other file under that name.
constexpr qint64 kMostSettingsBytes = 64 * 1024;
// Room for a whole bundle of CA certificates, which is a few hundred KiB.
constexpr qint64 kMostCaFileBytes = 4 * 1024 * 1024;

enum class FileState { Read, Absent, Unreadable, TooLarge };

struct FileContents {
    FileState state;
    QByteArray bytes = {};
};

// The whole of a regular file of at most `most` bytes. Anything else (a FIFO, a directory, a device)
// is Unreadable and never opened: a FIFO would hold start-up until some other program wrote to it.
FileContents ReadRegularFile(const QString& path, qint64 most) {
    const QFileInfo info(path);
    if (!info.exists()) return {FileState::Absent};
    if (!info.isFile()) return {FileState::Unreadable};
    if (info.size() > most) return {FileState::TooLarge};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {FileState::Unreadable};
    // One byte more than allowed tells a file that grew since it was looked at.
    QByteArray bytes = file.read(most + 1);
    if (file.error() != QFileDevice::NoError) return {FileState::Unreadable};
    if (bytes.size() > most) return {FileState::TooLarge};
    return {FileState::Read, std::move(bytes)};
}

// One `name = value` line of the file.
struct Entry {
    QString key;  // "section/name", or the bare name before any section, as the problems name it
    QString value;
    int line;
};

// The file's entries in order, or why it cannot be taken: its first line that is of no known kind.
struct ParsedFile {
    std::vector<Entry> entries;
    QString problem;
};

// The documented format and nothing more: a value is whatever follows the first '=' on its line, so
// a ';', '#', ',' or '\' inside it is part of it; one pair of double quotes around it is taken off.
ParsedFile Parse(const QByteArray& text) {
    ParsedFile parsed;
    QString section;  // empty before the first
    int number = 0;
    qsizetype at = 0;
    if (text.startsWith("\xEF\xBB\xBF")) at = 3;
    while (at < text.size()) {
        ++number;
        qsizetype end = at;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        const QByteArray bytes = text.mid(at, end - at).trimmed();
        at = end + 1;
        if (at < text.size() && text[end] == '\r' && text[at] == '\n') ++at;
        // Comments are passed over undecoded: one kept from an editor that saved in the local code
        // page harms nothing.
        if (bytes.isEmpty() || bytes.startsWith(';') || bytes.startsWith('#')) continue;
        QStringDecoder utf8(QStringConverter::Utf8);
        const QString line = utf8(bytes);
        if (utf8.hasError()) {
            parsed.problem = QStringLiteral("第 %1 行不是 UTF-8 编码的文字").arg(number);
            return parsed;
        }
        const qsizetype equals = line.indexOf(u'=');
        const QString name = line.left(equals).trimmed();
        const bool isSection = line.startsWith(u'[') && line.endsWith(u']');
        if (isSection) section = line.mid(1, line.size() - 2).trimmed();
        if (isSection ? section.isEmpty() : equals < 0 || name.isEmpty()) {
            parsed.problem = QStringLiteral("第 %1 行既不是“名称 = 值”,也不是“[节名]”或注释").arg(number);
            return parsed;
        }
        if (isSection) continue;
        QString value = line.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        parsed.entries.push_back(
            {section.isEmpty() ? name : section + u'/' + name, std::move(value), number});
    }
    return parsed;
}

struct Reader {
    const std::map<QString, QString>& values;  // the [tracking] section's, by name
    std::vector<SettingsProblem>& problems;

    void Problem(const QString& key, const QString& reason) { problems.push_back({key, reason}); }

    bool Contains(const QString& key) const { return values.count(key) != 0; }
    QString Value(const QString& key) const {
        const auto found = values.find(key);
        return found == values.end() ? QString() : found->second;
    }

    QString Required(const QString& key) {
        QString value = Value(key);
        if (value.isEmpty())
            Problem(key, Contains(key) ? QStringLiteral("不能为空") : QStringLiteral("缺少此项"));
        return value;
    }
};

// A host name or a bracketed IPv6 address, and perhaps a port; the port's range is checked apart,
// so that a wrong one is named as such.
bool IsHost(const QString& host, QString* port) {
    static const QRegularExpression pattern(
        QStringLiteral("^(?:[A-Za-z0-9.-]+|\\[[0-9A-Fa-f:.]+\\])(?::([0-9]+))?$"));
    const QRegularExpressionMatch match = pattern.match(host);
    *port = match.captured(1);
    return match.hasMatch();
}

bool IsPort(const QString& digits) {
    bool ok = false;
    const int port = digits.toInt(&ok);
    return ok && port >= 1 && port <= 65535;
}

// At least one PEM certificate, and no broken one: libcurl refuses a CA file for one bad block, and
// then every query would fail. Text around the blocks (a bundle's comments) is let be, as libcurl
// lets it be. A block is taken when its base64 decodes to one DER SEQUENCE of exactly the length
// its header states: a body that lost a line still decodes, but comes out short.
bool HoldsPemCertificates(const QByteArray& text) {
    static const QByteArray begin = QByteArrayLiteral("-----BEGIN CERTIFICATE-----");
    static const QByteArray end = QByteArrayLiteral("-----END CERTIFICATE-----");
    qsizetype from = text.indexOf(begin);
    if (from < 0) return false;
    for (; from >= 0; from = text.indexOf(begin, from)) {
        const qsizetype bodyStart = from + begin.size();
        const qsizetype stop = text.indexOf(end, bodyStart);
        if (stop < 0) return false;
        const auto decoded = QByteArray::fromBase64Encoding(
            text.mid(bodyStart, stop - bodyStart).simplified().replace(' ', ""),
            QByteArray::AbortOnBase64DecodingErrors);
        const QByteArray& der = decoded.decoded;
        // A certificate is far longer than 127 bytes: its length takes the long form, 1 to 3 bytes.
        const int lengthBytes = der.size() > 2 ? static_cast<unsigned char>(der[1]) - 0x80 : 0;
        if (!decoded || lengthBytes < 1 || lengthBytes > 3 || der[0] != '\x30' ||
            der.size() < 2 + lengthBytes)
            return false;
        qsizetype length = 0;
        for (int i = 0; i < lengthBytes; ++i) length = length << 8 | static_cast<unsigned char>(der[2 + i]);
        if (2 + lengthBytes + length != der.size()) return false;
        from = stop + end.size();
    }
    return true;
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

}  // namespace

SettingsReading ReadTrackingSettings(const QString& path, const TrackingSettings& builtIn) {
    SettingsReading reading{builtIn, {}};
    std::vector<SettingsProblem>& problems = reading.problems;
    const QString fileKey = QString::fromLatin1(kSettingsFileName);

    const FileContents file = ReadRegularFile(path, kMostSettingsBytes);
    switch (file.state) {
        case FileState::Absent:
            return reading;
        case FileState::Unreadable:
            problems.push_back({fileKey, QStringLiteral("无法读取此文件")});
            return reading;
        case FileState::TooLarge:
            problems.push_back({fileKey, QStringLiteral("文件过大(设置文件不会超过 64 KiB)")});
            return reading;
        case FileState::Read:
            break;
    }
    const ParsedFile parsed = Parse(file.bytes);
    if (!parsed.problem.isEmpty()) {
        problems.push_back({fileKey, parsed.problem});
        return reading;
    }

    std::map<QString, QString> values;
    std::map<QString, int> lineOf;  // of each key's first appearance
    const QString prefix = kGroup + u'/';
    for (const Entry& entry : parsed.entries) {
        const auto [first, isNew] = lineOf.emplace(entry.key, entry.line);
        const bool known = entry.key.startsWith(prefix) && kKeys.contains(entry.key.mid(prefix.size()));
        if (!known) {
            if (isNew)
                problems.push_back({entry.key, QStringLiteral("未知的设置项(可用的是 [tracking] 节中的 "
                                                              "provider、host、key、id、secret、customer、"
                                                              "phone、ca_file)")});
            continue;
        }
        const QString name = entry.key.mid(prefix.size());
        // Two lines for one key are most likely an example left switched on above the line meant.
        if (!isNew)
            problems.push_back(
                {name,
                 QStringLiteral("出现了不止一次(第 %1 行和第 %2 行)").arg(first->second).arg(entry.line)});
        values[name] = entry.value;
    }
    Reader read{values, problems};

    TrackingSettings settings = builtIn;
    const QString provider = read.Value(QStringLiteral("provider")).toLower();
    QString defaultHost = builtIn.host;
    const QString keyEntry = QStringLiteral("key");
    const QString visibleOnly = QStringLiteral("不能含有空白或控制字符");
    if (provider.isEmpty() || provider == QLatin1StringView("classic")) {
        settings.provider = ProviderKind::Classic;
        if (read.Contains(keyEntry)) {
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

    // Never shown: a problem names the key alone.
    const QString phoneEntry = QStringLiteral("phone");
    if (read.Contains(phoneEntry)) {
        const QString phone = read.Required(phoneEntry);
        if (!phone.isEmpty() && (!AllOf(phone, IsAsciiDigit) || phone.size() < 4 || phone.size() > 20))
            read.Problem(phoneEntry, QStringLiteral("应为手机号或其后四位(4 到 20 位数字)"));
        settings.phone = phone;
    }

    const QString hostEntry = QStringLiteral("host");
    const QString host = read.Contains(hostEntry) ? read.Required(hostEntry) : defaultHost;
    QString port;
    if (!host.isEmpty() && !IsHost(host, &port))
        read.Problem(hostEntry, QStringLiteral("应为主机名或地址,可带“:端口”"));
    else if (!port.isEmpty() && !IsPort(port))
        read.Problem(hostEntry, QStringLiteral("端口应在 1 到 65535 之间"));
    settings.host = host;
    if (settings.provider == ProviderKind::Kuaidi100 && !read.Contains(hostEntry))
        settings.detectHost = QStringLiteral("www.kuaidi100.com");

    const QString caFileEntry = QStringLiteral("ca_file");
    if (read.Contains(caFileEntry)) {
        const QString caFile = read.Required(caFileEntry);
        if (!caFile.isEmpty()) {
            // A relative path is taken from the settings file's folder, not from wherever the program
            // was started. Read here, once: a file changed or removed later affects no query.
            const FileContents ca = ReadRegularFile(
                QDir(QFileInfo(path).absolutePath()).absoluteFilePath(caFile), kMostCaFileBytes);
            if (ca.state == FileState::TooLarge)
                read.Problem(caFileEntry, QStringLiteral("文件过大(超过 4 MiB),不像是 CA 证书文件"));
            else if (ca.state != FileState::Read)
                read.Problem(caFileEntry, QStringLiteral("找不到此文件或无法读取"));
            else if (!HoldsPemCertificates(ca.bytes))
                read.Problem(caFileEntry,
                             QStringLiteral("其中没有 PEM 格式的证书(“-----BEGIN CERTIFICATE-----”"
                                            "至“-----END CERTIFICATE-----”),或有一份已损坏"));
            settings.fetch.caCertificates = ca.bytes;
        }
    }

    if (problems.empty()) reading.settings = std::move(settings);
    return reading;
}

QString SettingsProblemsMessage(const std::vector<SettingsProblem>& problems) {
    QString message = QStringLiteral("youjixing.ini 中的设置有误,程序将使用内置的查询接口:");
    for (const SettingsProblem& problem : problems) message += u'\n' + problem.key + u':' + problem.reason;
    return message;
}

}  // namespace yjx
