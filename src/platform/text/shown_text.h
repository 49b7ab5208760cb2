// How the window shows a text that comes from outside (an answer, a typed number, a record): such a
// text can be megabytes long, and laying one out whole would freeze the window; and it can hold
// invisible format characters, the direction marks among them, that make what is shown read other
// than what is there ("evil" after a right-to-left override reads "live").
#pragma once

#include <QString>
#include <QStringView>

namespace yjx {

// Far more than any list cell or message box has room for.
inline constexpr qsizetype kShownCharacters = 1024;

// The text without the characters `drop` names; the text itself, shared, when it holds none.
QString WithoutCharacters(const QString& text, bool (*drop)(char32_t));

// The text without its format characters (Unicode's category Cf: direction marks and isolates,
// zero-width characters, U+FEFF and the like).
QString WithoutFormatCharacters(const QString& text);

// The text without its format characters, whole when it then has at most kShownCharacters
// characters, else its first kShownCharacters characters and "…".
QString ShownText(QStringView text);

}  // namespace yjx
