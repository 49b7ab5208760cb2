// Whatever a JSON service sends, reading it must neither crash, nor call an answer without steps
// found, nor put a credential or a second line on screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/http/http_client.h"
#include "tracking/tracking_provider.h"

namespace {

constexpr char kSecret[] = "s3cretKEY";
constexpr char kCustomer[] = "CUSTOMER9";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // First byte: which service reads the rest.
    yjx::TrackingSettings settings{"example.test", "", {}};
    settings.provider = data[0] % 2 ? yjx::ProviderKind::Kuaidi100 : yjx::ProviderKind::IckdSigned;
    settings.id = "1";
    settings.secret = kSecret;
    settings.customer = kCustomer;
    const std::unique_ptr<yjx::TrackingProvider> provider = yjx::MakeTrackingProvider(settings);
    yjx::FetchResult received;
    received.outcome = yjx::FetchResult::Outcome::Received;
    received.status = 200;
    received.body.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    const yjx::TrackingResult result = provider->ReadAnswer(received);
    if (result.Found() != !result.steps.empty()) std::abort();
    if (result.Found() && !result.shownReason.empty()) std::abort();
    const std::string& shown = result.shownReason;
    if (shown.find(kSecret) != std::string::npos) std::abort();
    if (settings.provider == yjx::ProviderKind::Kuaidi100 && shown.find(kCustomer) != std::string::npos)
        std::abort();
    for (const char c : shown) {
        if (c == '\n' || c == '\r') std::abort();
    }
    return 0;
}
