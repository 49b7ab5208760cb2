/*
 * Turns what came of a request into steps or a detection fit to show, and builds the provider the
 * settings name. Read and ReadDetection each sort a transfer failure, a refused redirect and a
 * received answer, hand the last to the subclass's ReadAnswer or ReadDetectionAnswer, and pass the
 * reasons through FitToShow with the subclass's Credentials. Read also puts the subclass's
 * FailureAdvice before the shown reason of an answer that found nothing, and fills an empty state
 * from the latest step.
 */
#include "tracking/tracking_provider.h"

#include "tracking/classic_provider.h"
#include "tracking/ickd_signed_provider.h"
#include "tracking/kuaidi100_provider.h"
#include "tracking/parcel_state.h"
#include "tracking/provider_support.h"

namespace yjx {

TrackingResult TrackingProvider::Read(FetchResult received, const QString& companyCode) const {
    TrackingResult result;
    switch (received.outcome) {
        case FetchResult::Outcome::Failed:
            result.reason = QStringLiteral("transfer failed: ") + received.error;
            break;
        case FetchResult::Outcome::Received:
            // A redirect the request may not follow (any for the signed forms, which document none;
            // one to another host for the classic form) would take its credentials along.
            if (received.redirectRefused) {
                result = RefusedAnswer(
                    QStringLiteral("HTTP %1: a redirect elsewhere, not followed").arg(received.status),
                    QStringLiteral("查询接口要求转到其他地址,为免泄露密钥已拒绝"));
            } else {
                result = ReadAnswer(std::move(received));
                // The advice goes first and this branch returns early; it skips only the state
                // fill below, which a result that is not Found never gets.
                if (const QString advice = FailureAdvice(companyCode); !result.Found() && !advice.isEmpty()) {
                    // FitToShow runs before the advice is joined, so the program's own advice text
                    // does not pass through it.
                    result = FitToShow(std::move(result), Credentials());
                    result.shownReason =
                        result.shownReason.isEmpty() ? advice : advice + u'\n' + result.shownReason;
                    return result;
                }
            }
            break;
    }
    // Every other path, transfer failures and refused redirects included, goes through FitToShow
    // here, once.
    result = FitToShow(std::move(result), Credentials());
    // The latest step as shown: without format characters, 签收 reads as one word however it came.
    if (result.Found() && result.state.isEmpty() && !result.steps.isEmpty())
        result.state = StateOfStep(result.steps.constLast().description);
    return result;
}

CourierDetection TrackingProvider::ReadDetection(FetchResult received) const {
    CourierDetection detection;
    switch (received.outcome) {
        case FetchResult::Outcome::Failed:
            detection.reason = QStringLiteral("transfer failed: ") + received.error;
            break;
        case FetchResult::Outcome::Received:
            if (received.redirectRefused)
                detection.reason =
                    QStringLiteral("HTTP %1: a redirect elsewhere, not followed").arg(received.status);
            else
                detection = ReadDetectionAnswer(std::move(received));
            break;
    }
    // Wrapping the two reasons in a TrackingResult lets them go through the same FitToShow as a
    // query's; only the reasons are taken back, and the company codes stay as read.
    TrackingResult reasons = FitToShow(
        RefusedAnswer(std::move(detection.reason), std::move(detection.shownReason)), Credentials());
    detection.reason = std::move(reasons.reason);
    detection.shownReason = std::move(reasons.shownReason);
    return detection;
}

std::unique_ptr<TrackingProvider> MakeTrackingProvider(const TrackingSettings& settings) {
    switch (settings.provider) {
        case ProviderKind::IckdSigned:
            return std::make_unique<IckdSignedProvider>(settings.host, settings.id, settings.secret);
        case ProviderKind::Kuaidi100:
            return std::make_unique<Kuaidi100Provider>(settings.host, settings.customer, settings.secret,
                                                       settings.phone, settings.detectHost);
        case ProviderKind::Classic:
            // Classic leaves the switch, so the classic provider is also what any value not listed
            // above gets.
            break;
    }
    return std::make_unique<ClassicProvider>(settings.host, settings.accessKey);
}

}  // namespace yjx
