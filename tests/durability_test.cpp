// A saved record survives the program being killed at any moment.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "history/history_repository.h"
#include "support/sql_fixture.h"

namespace {

TEST(Durability, AKillDuringASeriesOfSavesLosesNoAcknowledgedRecord) {
    QTemporaryDir dir;
    const std::string history = dir.filePath(QStringLiteral("History.dat")).toStdString();
    yjx::test::MakeHistoryFile(history);
    std::mt19937 random(20131219);
    std::set<std::string> acknowledged;
    long next = 1;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        QProcess saver;
        saver.setWorkingDirectory(dir.path());
        saver.start(QStringLiteral(SAVE_LOOP), {QString::number(next)});
        ASSERT_TRUE(saver.waitForStarted());
        // Kill after a varying number of saves, so the kill lands at a different point of a save.
        const int saves = std::uniform_int_distribution<int>(3, 40)(random);
        int seen = 0;
        std::string pending;
        const std::string prefix = "acknowledged ";
        while (seen < saves && saver.waitForReadyRead(10000)) {
            pending += saver.readAllStandardOutput().toStdString();
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;
                 pending.erase(0, end + 1)) {
                std::string line = pending.substr(0, end);
                if (!line.empty() && line.back() == '\r') line.pop_back();  // Windows ends lines with CR LF
                ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
                acknowledged.insert(line.substr(prefix.size()));
                ++seen;
            }
        }
        ASSERT_GE(seen, saves);  // one read may bring several lines
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
        saver.kill();
        saver.waitForFinished();
        next += 1000;

        EXPECT_EQ(yjx::test::IntegrityCheck(history), "ok");
        yjx::HistoryRepository repository;
        const auto keys = repository.Open(QString::fromStdString(history));
        ASSERT_TRUE(keys);
        std::set<std::string> kept;
        for (const qint64 key : *keys) {
            const auto record = repository.Read(key, yjx::LockWait::Action);
            ASSERT_TRUE(record);
            kept.insert(record->number.toStdString());
        }
        for (const std::string& number : acknowledged)
            EXPECT_TRUE(kept.count(number)) << number << " was lost";
        // Every record numbered 1..N, whatever the kill interrupted.
        EXPECT_EQ(yjx::test::QuerySql(history, "SELECT count(*) FROM records WHERE id IS NOT rowid"), "0");
    }
}

}  // namespace
