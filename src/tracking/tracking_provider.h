// One tracking service as the program speaks to it: the request for a parcel and how its answer
// reads. The service classes know nothing of widgets; the tracking service picks one of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http/http_client.h"
#include "platform/text/text.h"
#include "tracking/tracking_result.h"
#include "tracking/tracking_settings.h"

namespace yjx {

// Reads one answer, starting while the rest of it is still arriving.
class AnswerReader {
public:
    virtual ~AnswerReader() = default;
    // On the transfer's thread: all of the answer so far, which only grows from call to call, and
    // the length it announced (0 for none).
    virtual void Arrived(std::string_view soFar, std::size_t announced) = 0;
    // Once the transfer has ended, on the thread that asked: what ReadAnswer makes of the answer.
    virtual TrackingResult Finish(FetchResult received) = 0;
};

class TrackingProvider {
public:
    virtual ~TrackingProvider() = default;

    // The service's name as the user knows it: "爱查快递", "快递100".
    virtual Text Name() const = 0;
    // This service's code for a built-in courier, given by the built-in (classic) code; nothing when
    // the service does not carry that company.
    virtual std::optional<std::string> CompanyCode(const Text& classicCode) const { return classicCode; }
    // The request for one parcel, signed with `unixTime` where the service asks for a signature.
    virtual HttpRequest BuildRequest(const std::string& companyCode, const Text& trackingNumber,
                                     std::int64_t unixTime) const = 0;
    // Reads an answer that came (whatever its HTTP status) into steps, or into why there are none.
    // Takes the answer over: a long one is kept once, as the text its steps are views of.
    virtual TrackingResult ReadAnswer(FetchResult received) const = 0;
    // For a service whose answers can be long, a reader of the next answer that starts on it before
    // all of it has come; null where ReadAnswer takes the whole answer at the end.
    virtual std::shared_ptr<AnswerReader> StartReading() const { return nullptr; }
};

// The service the settings name.
std::unique_ptr<TrackingProvider> MakeTrackingProvider(const TrackingSettings& settings);

// "http://" + host + "/?com=…&nu=…&id=…&type=text", the placeholders replaced in that order; the
// number's '%' signs go in as "%25", everything else as it is.
std::string ClassicQueryUrl(const std::string& host, const Text& accessKey, const Text& companyCode,
                            const Text& trackingNumber);

// 快递100's code for a built-in courier's classic code; empty for a company it does not carry.
std::string Kuaidi100CompanyCode(std::string_view classicCode);

// Lower-case hex MD5 of the bytes.
std::string Md5Hex(std::string_view bytes);

}  // namespace yjx
