// Whatever another program or a damaged disk leaves in History.dat, opening, listing, reading,
// searching, saving to and deleting from it must neither crash nor report a change the file did not
// take.
#include <unistd.h>

#include <QLoggingCategory>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "history/history_repository.h"

namespace {

const std::string& FilePath() {
    static const std::string path = [] {
        char folder[] = "/tmp/history_fuzz.XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        return std::string(folder) + "/History.dat";
    }();
    return path;
}

void Use(yjx::HistoryRepository& repository, const QList<qint64>& keys) {
    using yjx::LockWait;
    for (qsizetype i = 0; i < keys.size() && i < 64; ++i) {
        repository.Read(keys.at(i), LockWait::None, 16);
        repository.Read(keys.at(i), LockWait::Action);
    }
    const QString number = QStringLiteral("EA123456789CN");
    repository.Contains(number);
    const bool added = bool(repository.Add(
        {0, QStringLiteral("r"), QStringLiteral("c"), QStringLiteral("ems"), number, QStringLiteral("t")}));
    // An add reported as done is in the file.
    if (const auto held = repository.Contains(number); added && held && !*held) std::abort();
    repository.Renumber();
    if (keys.isEmpty()) return;
    const auto first = repository.Read(keys.front(), LockWait::Action);
    // Reported deleted, yet still there.
    if (first && repository.Remove(*first) && repository.Read(keys.front(), LockWait::Action)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        // Every refused file would log a line.
        QLoggingCategory::setFilterRules(QStringLiteral("youjixing.history.warning=false"));
        return true;
    }();
    (void)quiet;
    const std::string& path = FilePath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    {
        yjx::HistoryRepository repository;
        if (const auto keys = repository.Open(QString::fromStdString(path))) Use(repository, *keys);
    }
    std::remove((path + "-journal").c_str());
    return 0;
}
