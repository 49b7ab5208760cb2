// Any company code and tracking number: the request that goes out holds no byte that would break
// the request line or cut the URL, and the number part, percent-decoded, is exactly the number typed,
// in GBK.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/http/http_client.h"
#include "platform/text/gbk.h"
#include "tracking/classic_provider.h"

namespace {

const QString kHost = QStringLiteral("example.test:8080");
const QString kKey = QStringLiteral("7C3B95E2A0D4F6183B7E29C0D5A1F4E8");

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// False when a '%' does not start an escape of two (upper-case) hex digits.
bool PercentDecoded(QByteArrayView encoded, QByteArray& decoded) {
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            decoded += encoded[i];
            continue;
        }
        if (i + 2 >= encoded.size()) return false;
        const int high = HexValue(encoded[i + 1]);
        const int low = HexValue(encoded[i + 2]);
        if (high < 0 || low < 0) return false;
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // First byte: how many of the bytes after it are the company code; the rest is the number. Both
    // are read as GBK, so that every character GB18030 has can be typed.
    const QByteArrayView rest(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const qsizetype codeLength = data[0] < rest.size() ? data[0] : rest.size();
    const QString code = yjx::gbk::Decode(rest.first(codeLength));
    const QString number = yjx::gbk::Decode(rest.sliced(codeLength));

    const QByteArray sent = yjx::RequestUrl(yjx::ClassicQueryUrl(kHost, kKey, code, number));
    for (const char c : sent) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || byte == '#') std::abort();
    }

    // Placeholders inside the values are filled in too ("[id]" in a number gets the key), so only
    // values without them keep the number part to itself.
    if (code.contains(QStringLiteral("[nu]")) || code.contains(QStringLiteral("[id]")) ||
        number.contains(QStringLiteral("[id]")))
        return 0;
    const QByteArray prefix = yjx::RequestUrl(yjx::gbk::Encode(QString(
        QStringLiteral("http://") + kHost + QStringLiteral("/?com=") + code + QStringLiteral("&nu="))));
    const QByteArray suffix = yjx::RequestUrl(
        yjx::gbk::Encode(QString(QStringLiteral("&id=") + kKey + QStringLiteral("&type=text"))));
    if (!sent.startsWith(prefix) || !sent.endsWith(suffix) || sent.size() < prefix.size() + suffix.size())
        std::abort();
    QByteArray decoded;
    if (!PercentDecoded(
            QByteArrayView(sent).sliced(prefix.size(), sent.size() - prefix.size() - suffix.size()),
            decoded) ||
        decoded != yjx::gbk::Encode(number))
        std::abort();
    return 0;
}
