// The tracking service's plain-text answer: one step a line, lines ended by CR LF, the time and the
// description of a step separated by two blanks.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "tracking/tracking_result.h"

namespace yjx {

// Appends each line's step, in answer order. False for an empty answer and at the first line that
// is not exactly a time, two blanks and a description (the steps then hold the lines before it).
// Bytes from the first NUL on are not part of the answer. The steps are views of `body`.
bool ParseTrackingAnswer(std::string_view body, std::vector<TrackingStep>& steps);

// Reads an answer as ParseTrackingAnswer does, but may start while the answer is still arriving: a
// long answer is then mostly read by the time its last byte comes.
class TrackingAnswerLines {
public:
    // `soFar` is all of the answer that has come; each call's holds the one before it. Only lines
    // that have come whole are read. `announcedSize` is the length the answer said it would have, or 0.
    void ReadArrived(std::string_view soFar, std::size_t announcedSize = 0);
    // Reads the rest of the whole answer, of which every earlier `soFar` was the start, and appends
    // every step as views of `body`.
    bool Finish(std::string_view body, std::vector<TrackingStep>& steps);

private:
    struct Member {
        std::size_t at = 0, size = 0;
    };
    enum class State { Reading, Ended, Broken };
    void ReadLines(std::string_view text, bool whole);
    bool EndLine(std::string_view text, std::size_t lineEnd);
    void End(std::string_view text, std::size_t end);
    void MoveTo(const char* text);
    void MakeRoom(std::string_view text, std::size_t expectedSize);

    std::vector<TrackingStep> steps_;  // views of the answer so far, which starts at base_
    const char* base_ = nullptr;
    bool roomMade_ = false;
    State state_ = State::Reading;
    // Where the walk stands: every byte before scan_ has been looked at.
    std::size_t scan_ = 0;
    bool trailIn_ = false;  // the byte at scan_ is the second byte of a double-byte character
    std::size_t lineStart_ = 0;
    std::size_t memberStart_ = 0;
    std::size_t consumed_ = 0;  // a separator's second blank is not the start of another
    Member members_[2];
    int count_ = 0;
};

}  // namespace yjx
