// The program as a process: started from another folder, it still works beside its own files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "support/sql_fixture.h"

namespace {

std::string RunFrom(const QString& program, const QString& workingDirectory) {
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    process.start(program, {});
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
}

TEST(Startup, FindsHistoryBesideTheProgramWhateverTheCurrentDirectory) {
    QTemporaryDir programDir, elsewhere;
    const QString program = programDir.filePath(QStringLiteral("startup_probe"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(STARTUP_PROBE), program));
    const std::string history = programDir.filePath(QStringLiteral("History.dat")).toStdString();
    yjx::test::MakeHistoryFile(history);
    yjx::test::RunSql(history, "INSERT INTO records VALUES(5,'r','EMS快递','ems','EA1234567CN','t')");

    const std::string out = RunFrom(program, elsewhere.path());
    EXPECT_NE(out.find("cwd=" + QDir(programDir.path()).canonicalPath().toStdString() + "\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("companies=62\n"), std::string::npos) << out;
    EXPECT_NE(out.find("row=1 EA1234567CN\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("message="), std::string::npos) << out;
    // A History.dat in the folder it was started from is not the one it uses.
    yjx::test::MakeHistoryFile(elsewhere.filePath(QStringLiteral("History.dat")).toStdString());
    EXPECT_NE(RunFrom(program, elsewhere.path()).find("row=1 EA1234567CN\n"), std::string::npos);
}

TEST(Startup, WithoutHistoryBesideTheProgramItSaysSoAndRunsOn) {
    QTemporaryDir programDir, elsewhere;
    const QString program = programDir.filePath(QStringLiteral("startup_probe"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(STARTUP_PROBE), program));
    yjx::test::MakeHistoryFile(elsewhere.filePath(QStringLiteral("History.dat")).toStdString());
    const std::string out = RunFrom(program, elsewhere.path());
    EXPECT_NE(out.find("message=打开数据库失败,将不能使用历史记录\n"), std::string::npos) << out;
    EXPECT_NE(out.find("companies=62\n"), std::string::npos) << out;
}

TEST(HistoryFileTool, CreatesAnEmptyHistoryAndNeverOverwritesOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("History.dat"));
    ASSERT_EQ(QProcess::execute(QStringLiteral(MAKE_HISTORY_DB), {path}), 0);
    EXPECT_EQ(yjx::test::QuerySql(path.toStdString(), "SELECT count(*) FROM records"), "0");
    EXPECT_EQ(yjx::test::QuerySql(
                  path.toStdString(),
                  "SELECT group_concat(name || ':' || type, ',') FROM pragma_table_info('records')"),
              "id:NUMERIC,备注名称:TEXT,公司名称:TEXT,公司代码:TEXT,快递单号:TEXT,查询时间:TEXT");
    yjx::test::RunSql(path.toStdString(), "INSERT INTO records VALUES(1,'r','EMS快递','ems','123456','t')");
    ASSERT_EQ(QProcess::execute(QStringLiteral(MAKE_HISTORY_DB), {path}), 0);
    EXPECT_EQ(yjx::test::QuerySql(path.toStdString(), "SELECT 快递单号 FROM records"), "123456");
}

}  // namespace
