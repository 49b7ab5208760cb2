// The classic answer as the program has always split it, written the long way: text split at every
// whole character's "\r\n" (the rest after the last only when not empty), each line at every "  ".
// The reader's tests and its fuzzer compare the reader with it.
#pragma once

#include <QByteArrayList>
#include <QByteArrayView>
#include <QList>
#include <optional>

#include "platform/text/gbk.h"
#include "tracking/tracking_result.h"

namespace yjx::test {

// Where `separator` starts at or after `from`, at the start of a character; -1 when nowhere.
inline qsizetype FindWhole(QByteArrayView text, QByteArrayView separator, qsizetype from) {
    for (qsizetype at = from; at + separator.size() <= text.size(); at += gbk::CharacterSize(text, at)) {
        if (text.sliced(at, separator.size()) == separator) return at;
    }
    return -1;
}

// The members between separators; the rest after the last only when it is not empty.
inline QByteArrayList SplitWhole(QByteArrayView text, QByteArrayView separator) {
    QByteArrayList members;
    qsizetype start = 0;
    for (qsizetype at = FindWhole(text, separator, 0); at >= 0; at = FindWhole(text, separator, start)) {
        members.append(text.sliced(start, at - start).toByteArray());
        start = at + separator.size();
    }
    if (start < text.size()) members.append(text.sliced(start).toByteArray());
    return members;
}

inline std::optional<QList<TrackingStep>> SplitAnswer(QByteArrayView body) {
    const qsizetype nul = body.indexOf('\0');
    if (nul >= 0) body = body.first(nul);
    if (body.isEmpty()) return std::nullopt;
    QList<TrackingStep> steps;
    for (const QByteArray& line : SplitWhole(body, "\r\n")) {
        const QByteArrayList members = SplitWhole(line, "  ");
        if (members.size() != 2) return std::nullopt;
        steps.append({gbk::Decode(members[0]), gbk::Decode(members[1])});
    }
    return steps;
}

}  // namespace yjx::test
