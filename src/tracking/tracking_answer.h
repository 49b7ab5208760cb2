// The tracking service's plain-text answer: one step a line, lines ended by CR LF, the time and the
// description of a step separated by two blanks.
#pragma once

#include <string_view>
#include <vector>

#include "tracking/tracking_result.h"

namespace yjx {

// Appends each line's step, in answer order. False for an empty answer and at the first line that
// is not exactly a time, two blanks and a description (the steps then hold the lines before it).
// Bytes from the first NUL on are not part of the answer. The steps are views of `body`.
bool ParseTrackingAnswer(std::string_view body, std::vector<TrackingStep>& steps);

}  // namespace yjx
