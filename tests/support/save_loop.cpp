// Saves one new number after another into History.dat in the current directory, as the program
// does for a user answering Yes each time (looked for, added, the history renumbered), and prints
// each number once its add has returned: the moment the program reports a save as done.
//
// With "states" after the first number, each save is followed by what a refresh and the user do
// meanwhile: the new parcel's state kept, a later state of the one saved before kept over its own,
// and every fourth time a record saved two before removed. Each is printed once it has returned
// ("kept N checkedAt", "removed N"), a removal also before it starts ("removing N").
#include <QCoreApplication>
#include <QLoggingCategory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "history/history_repository.h"
#include "history/query_time.h"

namespace {

QString Number(long i) {
    return QStringLiteral("N%1").arg(i);
}

void Keep(yjx::HistoryRepository& repository, long i, const char* state, qint64 checkedAt) {
    // The step names the time, so that a row written in part would show.
    const yjx::ParcelState kept{QString::fromUtf8(state), QStringLiteral("2024-05-01 10:00:00"),
                                QStringLiteral("第%1步").arg(checkedAt), checkedAt};
    if (repository.KeepState({QStringLiteral("ems"), Number(i)}, kept)) {
        std::printf("kept %s %lld\n", qPrintable(Number(i)), static_cast<long long>(checkedAt));
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("youjixing.history.warning=false"));
    yjx::HistoryRepository repository;
    if (!repository.Open(QString::fromUtf8(yjx::kHistoryFileName))) {
        std::printf("error cannot open %s\n", yjx::kHistoryFileName);
        return 1;
    }
    const long first = argc > 1 ? std::atol(argv[1]) : 1;
    const bool states = argc > 2 && std::strcmp(argv[2], "states") == 0;
    std::map<long, qint64> keys;  // of the records saved by this run
    for (long i = first; i < first + 100000; ++i) {
        const QString number = Number(i);
        const auto held = repository.Contains(number);
        if (!held || *held) continue;
        const yjx::HistoryRecord record{0,
                                        QStringLiteral("r"),
                                        QStringLiteral("EMS快递"),
                                        QStringLiteral("ems"),
                                        number,
                                        yjx::FormatQueryTime(yjx::CurrentLocalTime())};
        const auto added = repository.Add(record);
        if (added) {
            std::printf("acknowledged %s\n", qPrintable(number));
        } else {
            std::printf("error %s\n", qPrintable(added.Error().reason));
        }
        std::fflush(stdout);
        repository.Renumber();
        if (!states || !added) continue;
        keys[i] = added->key;
        Keep(repository, i, "运输中", i * 10);
        Keep(repository, i - 1, "已签收", i * 10 + 1);
        if (i % 4 != 0 || !keys.count(i - 2)) continue;
        const auto removed = repository.Read(keys[i - 2], yjx::LockWait::Action);
        if (!removed) continue;
        std::printf("removing %s\n", qPrintable(Number(i - 2)));
        std::fflush(stdout);
        if (repository.Remove(*removed)) {
            std::printf("removed %s\n", qPrintable(Number(i - 2)));
            std::fflush(stdout);
        }
    }
    return 0;
}
