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
    // that have come whole are read.
    void ReadArrived(std::string_view soFar);
    // Reads the rest of the whole answer, of which every earlier `soFar` was the start, and appends
    // every step as views of `body`.
    bool Finish(std::string_view body, std::vector<TrackingStep>& steps);

private:
    struct Step {
        std::size_t timeAt, timeSize, descriptionAt, descriptionSize;
    };
    enum class Walk { Read, Unfinished, Broken, Done };
    Walk ReadLines(std::string_view text, bool whole);

    std::vector<Step> read_;
    std::size_t next_ = 0;         // where the first line not read yet starts
    std::size_t nulSearched_ = 0;  // bytes already known to hold no NUL
    bool stopped_ = false;         // by a NUL or a broken line: the rest is read at the end, if at all
    bool broken_ = false;
};

}  // namespace yjx
