// Whatever a JSON service sends, reading it must neither crash, nor call an answer without steps
// found, nor put a credential or a second line on screen or in the log.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/http/http_client.h"
#include "platform/text/shown_text.h"
#include "tracking/tracking_provider.h"

namespace {

const QString kSecret = QStringLiteral("s3cretKEY");
const QString kCustomer = QStringLiteral("CUSTOMER9");

bool OneLineWithout(const QString& text, const QString& credential) {
    return !text.contains(u'\n') && !text.contains(u'\r') && !text.contains(credential);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // First byte: which service reads the rest.
    yjx::TrackingSettings settings{QStringLiteral("example.test"), QString()};
    settings.provider = data[0] % 2 ? yjx::ProviderKind::Kuaidi100 : yjx::ProviderKind::IckdSigned;
    settings.id = QStringLiteral("1");
    settings.secret = kSecret;
    settings.customer = kCustomer;
    const std::unique_ptr<yjx::TrackingProvider> provider = yjx::MakeTrackingProvider(settings);
    yjx::FetchResult received;
    received.outcome = yjx::FetchResult::Outcome::Received;
    received.status = 200;
    received.body = QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const yjx::TrackingResult result = provider->ReadAnswer(received);
    if (result.Found() != !result.steps.isEmpty()) std::abort();
    if (result.Found() && (!result.shownReason.isEmpty() || !result.reason.isEmpty())) std::abort();
    if (!result.Found() && result.reason.isEmpty()) std::abort();
    // The shown reason is the service's text cut to size, or a sentence around a short code.
    if (result.shownReason.size() > yjx::kShownCharacters + 40) std::abort();
    for (const QString& text : {result.shownReason, result.reason}) {
        if (!OneLineWithout(text, kSecret)) std::abort();
        if (settings.provider == yjx::ProviderKind::Kuaidi100 && text.contains(kCustomer)) std::abort();
    }
    return 0;
}
