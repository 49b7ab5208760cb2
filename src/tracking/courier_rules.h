// The courier a tracking number's format names, for picking the courier when the user has not.
#pragma once

#include <QString>
#include <optional>

namespace yjx {

// The built-in courier whose number format this number has: its classic code (the courier table's
// `code`, e.g. "shunfeng"). Nothing when no rule matches, or more than one does (of different couriers).
// Letters match in either case; blanks (spaces, tabs, full-width spaces) around the number are ignored,
// blanks inside it are not.
std::optional<QString> CourierOfNumber(const QString& number);

}  // namespace yjx
