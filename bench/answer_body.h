// Answers of the tracking service for the benchmarks: `lines` steps, each a time and a Chinese text,
// in GBK as the service sends them.
#pragma once

#include <string>

namespace yjx::bench {

inline std::string AnswerBody(int lines) {
    std::string body;
    for (int i = 1; i <= lines; ++i) {
        body += "2013-06-09 12:" + std::to_string(i % 60) + ":00  \xBF\xEC\xBC\xFE\xD2\xD1\xB5\xBD\xB4\xEF " +
                std::to_string(i) + "\r\n";  // 快件已到达 in GBK
    }
    return body;
}

}  // namespace yjx::bench
