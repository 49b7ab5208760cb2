// Split must never read outside its text, and its members must put the text back together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // First byte: separator length (0-3) and whether a limit applies; second: the limit.
    const std::size_t separatorLength = data[0] & 3;
    const bool limited = (data[0] & 4) != 0;
    const int limit = static_cast<int>(static_cast<std::int8_t>(data[1]));
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    if (rest.size() < separatorLength) return 0;
    const std::string separator = rest.substr(0, separatorLength);
    const std::string text = rest.substr(separatorLength);

    const yjx::TextArray members = limited ? yjx::Split(text, separator, limit) : yjx::Split(text, separator);
    if (text.empty() || (limited && limit <= 0)) {
        if (!members.empty()) std::abort();
        return 0;
    }
    if (limited && members.size() > static_cast<std::size_t>(limit)) std::abort();
    std::string joined;
    for (std::size_t i = 0; i < members.size(); ++i) joined += (i ? separator : std::string()) + members[i];
    // Joined members are the text, less a final separator (which adds no member) or the dropped rest.
    if (text.compare(0, joined.size(), joined) != 0) std::abort();
    if (!limited && !separator.empty() && joined != text && joined + separator != text) std::abort();
    return 0;
}
