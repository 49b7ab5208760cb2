// History.dat files of a given size for the benchmarks, filled the way a long use of the program
// would leave them: numbered 1..N, Chinese remarks and company names, opened once by the program.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "history/history_repository.h"
#include "platform/store/sqlite.h"

namespace yjx::bench {

inline void FillHistory(const std::string& path, int records) {
    const QString file = QString::fromStdString(path);
    HistoryRepository::Create(file);
    {
        sql::Database db;
        db.Open(file);
        sql::Transaction transaction(db);
        sql::Statement insert(db, "INSERT INTO records VALUES(?, ?, ?, ?, ?, ?)");
        for (int i = 1; i <= records; ++i) {
            insert.Reset();
            insert.BindInt64(1, i);
            insert.BindText(2, QStringLiteral("给妈妈的包裹%1").arg(i));
            insert.BindText(3, QStringLiteral("中国邮政平邮"));
            insert.BindText(4, QStringLiteral("pingyou"));
            insert.BindText(5, QStringLiteral("EA%1CN").arg(100000000 + i));
            insert.BindText(6, QStringLiteral("2013年12月19日23时59分59秒"));
            insert.Step();
        }
        transaction.Commit();
    }
    HistoryRepository program;
    const auto keys = program.Open(file);
    if (!keys || keys->size() != records) {
        std::fprintf(stderr, "the program could not open %s\n", path.c_str());
        std::abort();
    }
}

// Writes `to` as a copy of `from` and makes it durable, so that the first fsync of a timed change
// does not also flush the copy: a user's file has long been on disk.
inline bool CopySynced(const std::string& from, const std::string& to) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = out >= 0;
    char buffer[1 << 16];
    ssize_t n = 0;
    while (ok && (n = read(in, buffer, sizeof buffer)) > 0)
        ok = write(out, buffer, static_cast<std::size_t>(n)) == n;
    ok = ok && n == 0 && fsync(out) == 0;
    if (out >= 0) close(out);
    close(in);
    return ok;
}

// A History.dat of `records` records, made once and kept under $YJX_BENCH_CACHE (default
// /tmp/yjx-bench-cache) for later runs: a million records take a while to write.
inline std::string CachedHistory(int records) {
    const char* root = std::getenv("YJX_BENCH_CACHE");
    const std::string folder = root && *root ? root : "/tmp/yjx-bench-cache";
    mkdir(folder.c_str(), 0755);
    // The name changes with the way the file is filled, so an old cache is never mistaken for it.
    const std::string path = folder + "/history-v3-" + std::to_string(records) + ".dat";
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) return path;
    std::fprintf(stderr, "making %s ...\n", path.c_str());
    const std::string partial = path + ".partial." + std::to_string(getpid());
    std::remove(partial.c_str());
    FillHistory(partial, records);
    if (std::rename(partial.c_str(), path.c_str()) != 0) std::remove(partial.c_str());
    return path;
}

}  // namespace yjx::bench
