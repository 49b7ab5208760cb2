// A saved record survives the program being killed at any moment, and so does a kept state.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "history/history_repository.h"
#include "support/sql_fixture.h"

namespace {

// Runs the save loop in `dir` and kills it after a varying number of printed lines, so the kill
// lands at a different point of a change each time; gives each whole line printed.
std::vector<std::string> LinesUntilKilled(const QString& dir, const QStringList& arguments,
                                          std::mt19937& random) {
    QProcess saver;
    saver.setWorkingDirectory(dir);
    saver.start(QStringLiteral(SAVE_LOOP), arguments);
    EXPECT_TRUE(saver.waitForStarted());
    const int wanted = std::uniform_int_distribution<int>(3, 40)(random);
    std::vector<std::string> lines;
    std::string pending;
    while (static_cast<int>(lines.size()) < wanted && saver.waitForReadyRead(10000)) {
        pending += saver.readAllStandardOutput().toStdString();
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            std::string line = pending.substr(0, end);
            if (!line.empty() && line.back() == '\r') line.pop_back();  // Windows ends lines with CR LF
            lines.push_back(line);
        }
    }
    EXPECT_GE(static_cast<int>(lines.size()), wanted);  // one read may bring several lines
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
    saver.kill();
    saver.waitForFinished();
    return lines;
}

// The numbers of the records the program reads from the file.
std::set<std::string> KeptNumbers(const std::string& history) {
    yjx::HistoryRepository repository;
    const auto keys = repository.Open(QString::fromStdString(history));
    EXPECT_TRUE(keys);
    std::set<std::string> kept;
    for (const qint64 key : keys ? *keys : QList<qint64>()) {
        const auto record = repository.Read(key, yjx::LockWait::Action);
        EXPECT_TRUE(record);
        if (record) kept.insert(record->number.toStdString());
    }
    return kept;
}

TEST(Durability, AKillDuringASeriesOfSavesLosesNoAcknowledgedRecord) {
    QTemporaryDir dir;
    const std::string history = dir.filePath(QStringLiteral("History.dat")).toStdString();
    yjx::test::MakeHistoryFile(history);
    std::mt19937 random(20131219);
    std::set<std::string> acknowledged;
    long next = 1;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const std::string prefix = "acknowledged ";
        for (const std::string& line : LinesUntilKilled(dir.path(), {QString::number(next)}, random)) {
            ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
            acknowledged.insert(line.substr(prefix.size()));
        }
        next += 1000;

        EXPECT_EQ(yjx::test::IntegrityCheck(history), "ok");
        const std::set<std::string> kept = KeptNumbers(history);
        for (const std::string& number : acknowledged)
            EXPECT_TRUE(kept.count(number)) << number << " was lost";
        // Every record numbered 1..N, whatever the kill interrupted.
        EXPECT_EQ(yjx::test::QuerySql(history, "SELECT count(*) FROM records WHERE id IS NOT rowid"), "0");
    }
}

TEST(Durability, AKillWhileStatesAreKeptLeavesNoHalfWrittenStateAndLosesNoRecord) {
    QTemporaryDir dir;
    const std::string history = dir.filePath(QStringLiteral("History.dat")).toStdString();
    yjx::test::MakeHistoryFile(history);
    std::mt19937 random(20240501);
    std::set<std::string> saved, removing, removed;
    std::map<std::string, long long> checked;  // the latest acknowledged state of each number
    long next = 1;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        for (const std::string& line :
             LinesUntilKilled(dir.path(), {QString::number(next), QStringLiteral("states")}, random)) {
            std::istringstream words(line);
            std::string what, number;
            long long checkedAt = 0;
            words >> what >> number >> checkedAt;
            if (what == "acknowledged") {
                saved.insert(number);
            } else if (what == "kept") {
                checked[number] = std::max(checked[number], checkedAt);
            } else if (what == "removing") {
                removing.insert(number);
            } else if (what == "removed") {
                removed.insert(number);
            } else {
                ADD_FAILURE() << line;
            }
        }
        next += 1000;

        EXPECT_EQ(yjx::test::IntegrityCheck(history), "ok");
        const std::set<std::string> kept = KeptNumbers(history);
        for (const std::string& number : saved) {
            EXPECT_TRUE(removing.count(number) || kept.count(number)) << number << " was lost";
        }
        for (const std::string& number : removed) EXPECT_FALSE(kept.count(number)) << number << " came back";
        // Every state whole and held by a record.
        EXPECT_EQ(
            yjx::test::QuerySql(history,
                                "SELECT count(*) FROM states WHERE 状态 IS NULL OR 检查时间 IS NULL OR "
                                "最新进度 IS NOT '第' || 检查时间 || '步' OR NOT EXISTS (SELECT 1 FROM "
                                "records WHERE records.公司代码 = states.公司代码 AND records.快递单号 = "
                                "states.快递单号)"),
            "0");
        // Every acknowledged state of a record still there is there, or a later one.
        for (const auto& [number, checkedAt] : checked) {
            if (!kept.count(number)) continue;
            const std::string stored = yjx::test::QuerySql(
                history,
                "SELECT 检查时间 FROM states WHERE 公司代码 = 'ems' AND 快递单号 = '" + number + "'");
            EXPECT_GE(stored.empty() ? 0 : std::stoll(stored), checkedAt) << number;
        }
        EXPECT_EQ(
            yjx::test::QuerySql(history,
                                "SELECT count(*) FROM (SELECT id, row_number() OVER (ORDER BY rowid) AS n "
                                "FROM records) WHERE id IS NOT n"),
            "0");
    }
    // The kills landed among states being kept and records being removed.
    EXPECT_FALSE(checked.empty());
    EXPECT_FALSE(removed.empty());
}

}  // namespace
