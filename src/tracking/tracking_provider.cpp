#include "tracking/tracking_provider.h"

#include "tracking/classic_provider.h"
#include "tracking/ickd_signed_provider.h"
#include "tracking/kuaidi100_provider.h"

namespace yjx {

std::unique_ptr<TrackingProvider> MakeTrackingProvider(const TrackingSettings& settings) {
    switch (settings.provider) {
        case ProviderKind::IckdSigned:
            return std::make_unique<IckdSignedProvider>(settings.host, settings.id, settings.secret);
        case ProviderKind::Kuaidi100:
            return std::make_unique<Kuaidi100Provider>(settings.host, settings.customer, settings.secret);
        case ProviderKind::Classic:
            break;
    }
    return std::make_unique<ClassicProvider>(settings.host, settings.accessKey);
}

}  // namespace yjx
