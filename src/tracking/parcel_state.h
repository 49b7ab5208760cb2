// The parcel's state in the program's words (已签收, 派件中, 运输中…): from the code a service gives
// where it gives a known one, from the latest step's text otherwise.
#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace yjx {

// What a step's text says of the parcel; "运输中" for a text that names none of the states.
QString StateOfStep(const QString& description);

// The states of a parcel that is done with: signed for ("已签收") or sent back signed for ("退签").
// Nothing more will happen to it, so it need not be asked about again.
const QStringList& SettledStates();

// 快递100's `state` (a number, or a string holding one) in the program's words; empty for a missing
// or unknown code.
QString Kuaidi100State(const QJsonValue& state);

// The signed 爱查快递 answer's `status` (a number, or a string holding one) in the program's words;
// empty for 1 (normal, which says nothing of where the parcel is), for a missing or an unknown code.
QString IckdState(const QJsonValue& status);

}  // namespace yjx
