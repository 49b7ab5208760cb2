// Any company code and tracking number: the request that goes out holds no byte that would break
// the request line or cut the URL, and the number part, percent-decoded, is exactly the number typed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/http/http_client.h"
#include "tracking/tracking_service.h"

namespace {

constexpr char kHost[] = "example.test:8080";
constexpr char kKey[] = "7C3B95E2A0D4F6183B7E29C0D5A1F4E8";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// False when a '%' does not start an escape of two (upper-case) hex digits.
bool PercentDecoded(std::string_view encoded, std::string& decoded) {
    for (std::size_t i = 0; i < encoded.size(); ++i) {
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
    // First byte: how many of the bytes after it are the company code; the rest is the number.
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t codeLength = data[0] < rest.size() ? data[0] : rest.size();
    const std::string code(rest.substr(0, codeLength));
    const std::string number(rest.substr(codeLength));

    static yjx::TrackingService service({kHost, kKey, {}});
    const std::string sent = yjx::RequestUrl(service.QueryUrl(code, number));
    for (const char c : sent) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || byte == '#') std::abort();
    }

    // Placeholders inside the values are filled in too ("[id]" in a number gets the key), so only
    // values without them keep the number part to itself.
    if (code.find("[nu]") != std::string::npos || code.find("[id]") != std::string::npos ||
        number.find("[id]") != std::string::npos)
        return 0;
    const std::string prefix = yjx::RequestUrl(std::string("http://") + kHost + "/?com=" + code + "&nu=");
    const std::string suffix = yjx::RequestUrl(std::string("&id=") + kKey + "&type=text");
    if (sent.size() < prefix.size() + suffix.size() || sent.compare(0, prefix.size(), prefix) != 0 ||
        sent.compare(sent.size() - suffix.size(), suffix.size(), suffix) != 0)
        std::abort();
    std::string decoded;
    if (!PercentDecoded(
            std::string_view(sent).substr(prefix.size(), sent.size() - prefix.size() - suffix.size()),
            decoded) ||
        decoded != number)
        std::abort();
    return 0;
}
