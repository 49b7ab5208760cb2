// The limits every number the program asks about is held to, typed or saved.
#pragma once

#include <QString>

namespace yjx {

// Why a number cannot be asked about; empty when it can.
QString TrackingNumberProblem(const QString& number);

}  // namespace yjx
