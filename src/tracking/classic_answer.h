// The classic service's plain-text answer: one step a line, lines ended by CR LF, the time and the
// description of a step separated by two blanks; GBK.
#pragma once

#include <QByteArrayView>
#include <QList>
#include <optional>

#include "tracking/tracking_result.h"

namespace yjx {

// Each line's step, in answer order; nothing for an empty answer or for one with a line that is not
// exactly a time, two blanks and a description. Bytes from the first NUL on are not part of the
// answer. A GBK character's bytes stay together: a blank or a CR after a lead byte is that
// character's, never a separator or a line end.
std::optional<QList<TrackingStep>> ReadClassicAnswer(QByteArrayView answer);

}  // namespace yjx
