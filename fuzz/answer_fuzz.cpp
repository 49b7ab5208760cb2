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

#include "platform/text/gbk.h"
#include "tracking/classic_answer.h"

namespace {

// Where `separator` starts at or after `from`, at the start of a character; -1 when nowhere.
qsizetype FindWhole(QByteArrayView text, QByteArrayView separator, qsizetype from) {
    for (qsizetype at = from; at + separator.size() <= text.size(); at += yjx::gbk::CharacterSize(text, at)) {
        if (text.sliced(at, separator.size()) == separator) return at;
    }
    return -1;
}

// The members between separators; the rest after the last only when it is not empty.
QByteArrayList Split(QByteArrayView text, QByteArrayView separator) {
    QByteArrayList members;
    qsizetype start = 0;
    for (qsizetype at = FindWhole(text, separator, 0); at >= 0; at = FindWhole(text, separator, start)) {
        members.append(text.sliced(start, at - start).toByteArray());
        start = at + separator.size();
    }
    if (start < text.size()) members.append(text.sliced(start).toByteArray());
    return members;
}

std::optional<QList<yjx::TrackingStep>> SplitAnswer(QByteArrayView body) {
    const qsizetype nul = body.indexOf('\0');
    if (nul >= 0) body = body.first(nul);
    if (body.isEmpty()) return std::nullopt;
    QList<yjx::TrackingStep> steps;
    for (const QByteArray& line : Split(body, "\r\n")) {
        const QByteArrayList members = Split(line, "  ");
        if (members.size() != 2) return std::nullopt;
        steps.append({yjx::gbk::Decode(members[0]), yjx::gbk::Decode(members[1])});
    }
    return steps;
}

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

    const std::optional<QList<yjx::TrackingStep>> split = SplitAnswer(body);
    if (steps.has_value() != split.has_value() || (steps && !Same(*steps, *split))) std::abort();

    // What follows a NUL changes nothing.
    const std::optional<QList<yjx::TrackingStep>> padded = yjx::ReadClassicAnswer(body + '\0' + "t  d\r\n");
    if (steps.has_value() != padded.has_value() || (steps && !Same(*steps, *padded))) std::abort();
    return 0;
}
