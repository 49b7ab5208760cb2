#include "tracking/classic_answer.h"

#include "platform/text/gbk.h"

namespace yjx {
namespace {

// Where the next separator ("  ") or line end (CR LF) starts, at or after `at`; the end of the text
// when there is none. Only the start of a character can start one.
qsizetype NextMark(QByteArrayView text, qsizetype at) {
    while (at + 1 < text.size()) {
        const char c = text[at];
        if ((c == ' ' && text[at + 1] == ' ') || (c == '\r' && text[at + 1] == '\n')) return at;
        at += gbk::CharacterSize(text, at);
    }
    return text.size();
}

// A member of a step as text. The decoder leaves room for a character per byte, which a Chinese
// text fills half: the rows keep a copy of the right size, and the decoder's room is used again
// for the next member instead of staying behind in each row.
QString Member(QByteArrayView bytes) {
    QString text = gbk::Decode(bytes);
    if (text.capacity() > text.size()) return QStringView(text).toString();
    return text;
}

}  // namespace

std::optional<QList<TrackingStep>> ReadClassicAnswer(QByteArrayView answer) {
    // Nothing from the first NUL on is part of the answer, and an empty answer is no answer.
    if (const qsizetype nul = answer.indexOf('\0'); nul >= 0) answer.truncate(nul);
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
        steps.append({Member(answer.sliced(lineStart, separators[0] - lineStart)),
                      Member(answer.sliced(descriptionStart, descriptionEnd - descriptionStart))});
        lineStart = lineEnd + 2;
    }
    return steps;
}

}  // namespace yjx
