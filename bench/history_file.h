// History.dat files of a given size for the benchmarks, filled the way a long use of the program
// would leave them: numbered 1..N, Chinese remarks and company names.
#pragma once

#include <sqlite3.h>

#include <string>

#include "history/history_record.h"

namespace yjx::bench {

inline void FillHistory(const std::string& path, int records) {
    CreateHistoryFile(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO records VALUES(?,?,?,?,?,?)", -1, &insert, nullptr);
    for (int i = 1; i <= records; ++i) {
        const std::string remark = "给妈妈的包裹" + std::to_string(i);
        const std::string number = "EA" + std::to_string(100000000 + i) + "CN";
        sqlite3_bind_int(insert, 1, i);
        sqlite3_bind_text(insert, 2, remark.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, "中国邮政平邮", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, "pingyou", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, number.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 6, "2013年12月19日23时59分59秒", -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

}  // namespace yjx::bench
