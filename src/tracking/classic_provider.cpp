#include "tracking/classic_provider.h"

#include "platform/text/codec.h"
#include "tracking/tracking_answer.h"

namespace yjx {
namespace {

// A typed '%' is a percent sign: sent bare, the service would read it and the two bytes after it as
// an escape, and "a%20b" would reach it as "a b". Every byte counts, even one after a lead byte.
Text PercentSignsEscaped(std::string_view number) {
    Text out;
    out.reserve(number.size());
    for (const char c : number) {
        if (c == '%') {
            out += "%25";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string ClassicQueryUrl(const std::string& host, const Text& accessKey, const Text& companyCode,
                            const Text& trackingNumber) {
    // Each step works on the result of the one before, so "[id]" typed into a number gets the key.
    Text target = "/?com=[com]&nu=[nu]&id=[id]&type=text";
    target = ReplaceAll(target, "[com]", companyCode);
    target = ReplaceAll(target, "[nu]", PercentSignsEscaped(trackingNumber));
    target = ReplaceAll(target, "[id]", accessKey);
    return "http://" + host + target;
}

Text ClassicProvider::Name() const {
    return Gbk("爱查快递");
}

HttpRequest ClassicProvider::BuildRequest(const std::string& companyCode, const Text& trackingNumber,
                                          std::int64_t) const {
    return ClassicGet(ClassicQueryUrl(host_, accessKey_, companyCode, trackingNumber));
}

namespace {

class ClassicAnswerReader final : public AnswerReader {
public:
    void Arrived(std::string_view soFar, std::size_t announced) override {
        lines_.ReadArrived(soFar, announced);
    }

    TrackingResult Finish(FetchResult received) override {
        TrackingResult result;
        result.text = std::make_shared<const std::string>(std::move(received.body));
        // The status is not examined: an error page fails below like any other answer that doesn't read.
        if (lines_.Finish(*result.text, result.steps)) {
            result.outcome = TrackingResult::Outcome::Found;
        } else {
            result.steps.clear();
            result.reason = "HTTP " + std::to_string(received.status) + ": the answer is not lines of steps";
        }
        return result;
    }

private:
    TrackingAnswerLines lines_;
};

}  // namespace

TrackingResult ClassicProvider::ReadAnswer(FetchResult received) const {
    return ClassicAnswerReader().Finish(std::move(received));
}

// An answer of a hundred thousand lines is mostly read by the time its last byte comes.
std::shared_ptr<AnswerReader> ClassicProvider::StartReading() const {
    return std::make_shared<ClassicAnswerReader>();
}

}  // namespace yjx
