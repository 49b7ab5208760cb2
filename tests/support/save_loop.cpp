// Saves one new number after another into History.dat in the current directory, as the program
// does for a user answering Yes each time (looked for, added, the history renumbered), and prints
// each number once its add has returned: the moment the program reports a save as done.
#include <QCoreApplication>
#include <QLoggingCategory>
#include <cstdio>
#include <cstdlib>

#include "history/history_repository.h"
#include "history/query_time.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("youjixing.history.warning=false"));
    yjx::HistoryRepository repository;
    if (!repository.Open(QString::fromUtf8(yjx::kHistoryFileName))) {
        std::printf("error cannot open %s\n", yjx::kHistoryFileName);
        return 1;
    }
    const long first = argc > 1 ? std::atol(argv[1]) : 1;
    for (long i = first; i < first + 100000; ++i) {
        const QString number = QStringLiteral("N%1").arg(i);
        const auto held = repository.Contains(number);
        if (!held || *held) continue;
        const yjx::HistoryRecord record{0,
                                        QStringLiteral("r"),
                                        QStringLiteral("EMS快递"),
                                        QStringLiteral("ems"),
                                        number,
                                        yjx::FormatQueryTime(yjx::CurrentLocalTime())};
        if (const auto added = repository.Add(record)) {
            std::printf("acknowledged %s\n", qPrintable(number));
        } else {
            std::printf("error %s\n", qPrintable(added.Error().reason));
        }
        std::fflush(stdout);
        repository.Renumber();
    }
    return 0;
}
