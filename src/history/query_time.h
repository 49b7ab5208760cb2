// The time a query was kept, as the history shows it.
#pragma once

#include <QString>

namespace yjx {

struct LocalTime {
    int year, month, day;
    int hour, minute, second;  // 24-hour clock
};

LocalTime CurrentLocalTime();
// The local time of a moment given in seconds since 1970-01-01 UTC.
LocalTime LocalTimeOf(qint64 unixSeconds);

// "2013年6月9日6时9分37秒": the date always; then the time down to its last part that is not
// zero, with no leading zeros; midnight gives the date alone.
QString FormatQueryTime(const LocalTime& time);

}  // namespace yjx
