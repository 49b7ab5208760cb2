// Whatever the classic service sends, reading its answer must neither crash nor accept a broken line,
// and must come to what splitting the answer the long way (every line, then every member, as the
// program always split them) comes to.
#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "support/split_answer.h"
#include "tracking/classic_answer.h"

namespace {

bool Same(const QList<yjx::TrackingStep>& a, const QList<yjx::TrackingStep>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].time != b[i].time || a[i].description != b[i].description) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QList<yjx::TrackingStep>> steps = yjx::ReadClassicAnswer(body);
    if (steps && steps->isEmpty()) std::abort();  // found means at least one step
    if ((body.isEmpty() || body.startsWith('\0')) && steps) std::abort();
    if (steps) {
        for (const yjx::TrackingStep& step : *steps) {
            // Nothing from the first NUL on is part of the answer.
            if (step.time.contains(QChar(0)) || step.description.contains(QChar(0))) std::abort();
        }
    }

    const std::optional<QList<yjx::TrackingStep>> split = yjx::test::SplitAnswer(body);
    if (steps.has_value() != split.has_value() || (steps && !Same(*steps, *split))) std::abort();

    // What follows a NUL changes nothing.
    const std::optional<QList<yjx::TrackingStep>> padded = yjx::ReadClassicAnswer(body + '\0' + "t  d\r\n");
    if (steps.has_value() != padded.has_value() || (steps && !Same(*steps, *padded))) std::abort();
    return 0;
}
