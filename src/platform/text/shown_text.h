// How the window shows a text that comes from outside (an answer, a typed number, a record): such a
// text can be megabytes long, and laying one out whole would freeze the window.
#pragma once

#include <QString>
#include <QStringView>

namespace yjx {

// Far more than any list cell or message box has room for.
inline constexpr qsizetype kShownCharacters = 1024;

// The text whole when it has at most kShownCharacters characters, else its first kShownCharacters
// characters and "…".
QString ShownText(QStringView text);

}  // namespace yjx
