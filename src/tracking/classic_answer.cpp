#include "tracking/classic_answer.h"

#include <cstring>

#include "platform/text/gbk.h"

namespace yjx {
namespace {

// Where the next separator ("  ") or line end (CR LF) starts, at or after `at`; the end of the text
// when there is none. Only the start of a character can start one.
qsizetype NextMark(QByteArrayView text, qsizetype at) {
    const char* const bytes = text.data();
    const qsizetype last = text.size() - 1;
    while (at < last) {
        const char c = bytes[at];
        if ((c == ' ' && bytes[at + 1] == ' ') || (c == '\r' && bytes[at + 1] == '\n')) return at;
        at += static_cast<unsigned char>(c) < 0x81 ? 1 : gbk::CharacterSize(text, at);
    }
    return text.size();
}

}  // namespace

std::optional<QList<TrackingStep>> ReadClassicAnswer(QByteArrayView answer) {
    // Nothing from the first NUL on is part of the answer, and an empty answer is no answer. (The data
    // of an empty view may be null, which memchr must not be given.)
    if (answer.isEmpty()) return std::nullopt;
    if (const void* nul = std::memchr(answer.data(), 0, static_cast<std::size_t>(answer.size())))
        answer.truncate(static_cast<const char*>(nul) - answer.data());
    if (answer.isEmpty()) return std::nullopt;

    QList<TrackingStep> steps;
    for (qsizetype lineStart = 0; lineStart < answer.size();) {
        // The line's separators, left to right: a third makes three members whatever follows.
        qsizetype separators[2];
        int count = 0;
        qsizetype lineEnd = NextMark(answer, lineStart);
        for (; lineEnd < answer.size() && answer[lineEnd] == ' '; lineEnd = NextMark(answer, lineEnd + 2)) {
            if (count == 2) return std::nullopt;
            separators[count++] = lineEnd;
        }
        // What follows the last separator is a member only when there is something.
        const bool endsWithSeparator = count > 0 && separators[count - 1] + 2 == lineEnd;
        if ((endsWithSeparator ? count : count + 1) != 2) return std::nullopt;
        const qsizetype descriptionStart = separators[0] + 2;
        const qsizetype descriptionEnd = count == 2 ? separators[1] : lineEnd;
        steps.append({gbk::Decode(answer.sliced(lineStart, separators[0] - lineStart)),
                      gbk::Decode(answer.sliced(descriptionStart, descriptionEnd - descriptionStart))});
        lineStart = lineEnd + 2;
    }
    return steps;
}

}  // namespace yjx
