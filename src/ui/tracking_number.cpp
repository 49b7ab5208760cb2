#include "ui/tracking_number.h"

#include "platform/text/gbk.h"

namespace yjx {
namespace {

// No real tracking number comes near this; a longer text is refused rather than sent.
constexpr qsizetype kMaxNumberBytes = 256;

}  // namespace

QString TrackingNumberProblem(const QString& number) {
    const qsizetype bytes = gbk::Length(number);
    if (bytes <= 5) return QStringLiteral("快递单号的长度必须大于5");
    if (bytes > kMaxNumberBytes) return QStringLiteral("快递单号的长度不能超过256");
    return {};
}

}  // namespace yjx
