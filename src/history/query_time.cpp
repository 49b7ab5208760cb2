/*
 * Turns the system clock or a Unix time into LocalTime fields through QDateTime's local date and
 * time, and writes a LocalTime in the history's Chinese date style.
 */
#include "history/query_time.h"

#include <QDateTime>

namespace yjx {

namespace {

LocalTime LocalTimeOf(const QDateTime& when) {
    const QDate d = when.date();
    const QTime t = when.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

}  // namespace

LocalTime CurrentLocalTime() {
    return LocalTimeOf(QDateTime::currentDateTime());
}

LocalTime LocalTimeOf(qint64 unixSeconds) {
    return LocalTimeOf(QDateTime::fromSecsSinceEpoch(unixSeconds));
}

QString FormatQueryTime(const LocalTime& t) {
    QString text = QStringLiteral("%1年%2月%3日").arg(t.year).arg(t.month).arg(t.day);
    // The first field that is not zero, counting up from the seconds, picks the form: 6:09:00
    // gives "6时9分", and 6:00:37 gives "6时0分37秒".
    if (t.second != 0) {
        text += QStringLiteral("%1时%2分%3秒").arg(t.hour).arg(t.minute).arg(t.second);
    } else if (t.minute != 0) {
        text += QStringLiteral("%1时%2分").arg(t.hour).arg(t.minute);
    } else if (t.hour != 0) {
        text += QStringLiteral("%1时").arg(t.hour);
    }
    return text;
}

}  // namespace yjx
