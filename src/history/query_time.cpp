#include "history/query_time.h"

#include <QDateTime>
#include <string>

#include "platform/text/codec.h"

namespace yjx {

LocalTime CurrentLocalTime() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

Text FormatQueryTime(const LocalTime& t) {
    const auto n = [](int value) { return std::to_string(value); };
    std::string text = n(t.year) + "年" + n(t.month) + "月" + n(t.day) + "日";
    if (t.second != 0) {
        text += n(t.hour) + "时" + n(t.minute) + "分" + n(t.second) + "秒";
    } else if (t.minute != 0) {
        text += n(t.hour) + "时" + n(t.minute) + "分";
    } else if (t.hour != 0) {
        text += n(t.hour) + "时";
    }
    return Gbk(text);
}

}  // namespace yjx
