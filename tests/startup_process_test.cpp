// The program as a process: started from another folder, it still works beside its own files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "support/sql_fixture.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// Where the probe is copied to, under its own name (startup_probe.exe on Windows).
QString ProbeIn(const QTemporaryDir& programDir) {
    return programDir.filePath(QFileInfo(QStringLiteral(STARTUP_PROBE)).fileName());
}

std::string RunFrom(const QString& program, const QString& workingDirectory,
                    const QStringList& arguments = {}) {
    QProcess process;
    // Offscreen whatever display is around, as the window tests are; the test's own environment
    // may not say so (Wine passes no QT_ variable on to a Windows program).
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // Lines as the tests look for them: Windows ends them with CR LF.
    return process.readAllStandardOutput().replace("\r\n", "\n").toStdString();
}

TEST(Startup, FindsHistoryBesideTheProgramWhateverTheCurrentDirectory) {
    QTemporaryDir programDir, elsewhere;
    const QString program = ProbeIn(programDir);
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
    QFile log(programDir.filePath(QStringLiteral("youjixing.log")));
    QByteArrayList logged = log.open(QIODevice::ReadOnly) ? log.readAll().split('\n') : QByteArrayList();
    logged.removeAll(QByteArray());
#ifdef _WIN32
    // Qt's offscreen platform, which the tests use, has no fonts on Windows and says so in Qt's own
    // warning; the program's own window platform does not.
    logged.removeIf([](const QByteArray& line) { return line.contains("QFontDatabase: Cannot find font"); });
#endif
    EXPECT_TRUE(logged.isEmpty()) << "a log file was made with nothing to log: "
                                  << logged.join('\n').toStdString();
    // A History.dat in the folder it was started from is not the one it uses.
    yjx::test::MakeHistoryFile(elsewhere.filePath(QStringLiteral("History.dat")).toStdString());
    EXPECT_NE(RunFrom(program, elsewhere.path()).find("row=1 EA1234567CN\n"), std::string::npos);
}

TEST(Startup, QtsOwnCommandLineOptionsChangeNothing) {
    QTemporaryDir programDir;
    const QString program = ProbeIn(programDir);
    ASSERT_TRUE(QFile::copy(QStringLiteral(STARTUP_PROBE), program));
    yjx::test::MakeHistoryFile(programDir.filePath(QStringLiteral("History.dat")).toStdString());
    const std::string plain = RunFrom(program, programDir.path());
    EXPECT_NE(plain.find("rtl=0 title=邮迹星 - 1.0 style="), std::string::npos) << plain;
    const std::string optioned =
        RunFrom(program, programDir.path(),
                {QStringLiteral("-reverse"), QStringLiteral("-qwindowtitle"), QStringLiteral("其他"),
                 QStringLiteral("-style"), QStringLiteral("windows"), QStringLiteral("-stylesheet"),
                 programDir.filePath(QStringLiteral("History.dat"))});
    EXPECT_EQ(optioned, plain);
}

TEST(Startup, WithoutHistoryBesideTheProgramItSaysSoAndRunsOn) {
    QTemporaryDir programDir, elsewhere;
    const QString program = ProbeIn(programDir);
    ASSERT_TRUE(QFile::copy(QStringLiteral(STARTUP_PROBE), program));
    yjx::test::MakeHistoryFile(elsewhere.filePath(QStringLiteral("History.dat")).toStdString());
    const std::string out = RunFrom(program, elsewhere.path());
    EXPECT_NE(out.find("message=打开数据库失败,将不能使用历史记录\n"), std::string::npos) << out;
    EXPECT_NE(out.find("companies=62\n"), std::string::npos) << out;
    // Why, in the log beside the program, for a user to send; nothing in the folder it started from.
    const std::string log =
        yjx::test::FileBytes(programDir.filePath(QStringLiteral("youjixing.log")).toStdString());
    EXPECT_NE(log.find(" youjixing.history "), std::string::npos) << log;
    EXPECT_FALSE(QFile::exists(elsewhere.filePath(QStringLiteral("youjixing.log"))));
}

// youjixing.ini beside the program is read once at start-up; one with problems is reported before
// the window shows and the built-in service is used. The program leaves the file as it found it.
TEST(Startup, ReadsTheSettingsFileBesideTheProgramAndReportsItsProblems) {
    struct Case {
        const char* name;
        const char* ini;  // nullptr: no file
        const char* panel;
        const char* message;  // nullptr: none
    };
    const std::vector<Case> cases = {
        {"no file", nullptr, "查询端口由爱查快递提供", nullptr},
        {"快递100", "[tracking]\nprovider = kuaidi100\ncustomer = C0FFEE\nkey = s3cret-key\n",
         "查询端口由快递100提供", nullptr},
        {"an unknown service", "[tracking]\nprovider = kuaidi1000\nkey = s3cret-key\n",
         "查询端口由爱查快递提供",
         "message=youjixing.ini 中的设置有误,程序将使用内置的查询接口:\n"
         "provider:未知的查询接口“kuaidi1000”(可选 classic、ickd-signed、kuaidi100)\n"},
        {"a missing secret", "[tracking]\nprovider = ickd-signed\nid = 102030\n", "查询端口由爱查快递提供",
         "secret:缺少此项\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir programDir, elsewhere;
        const QString program = ProbeIn(programDir);
        ASSERT_TRUE(QFile::copy(QStringLiteral(STARTUP_PROBE), program));
        yjx::test::MakeHistoryFile(programDir.filePath(QStringLiteral("History.dat")).toStdString());
        const QString ini = programDir.filePath(QStringLiteral("youjixing.ini"));
        if (c.ini) {
            QFile file(ini);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.ini);
        }
        const std::string out = RunFrom(program, elsewhere.path());
        EXPECT_NE(out.find(std::string("panel=") + c.panel + "\n"), std::string::npos) << out;
        if (c.message) {
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
            EXPECT_EQ(out.find("s3cret"), std::string::npos) << out;
        } else {
            EXPECT_EQ(out.find("message="), std::string::npos) << out;
        }
        EXPECT_NE(out.find("companies=62\n"), std::string::npos) << out;
        EXPECT_EQ(yjx::test::FileBytes(ini.toStdString()), c.ini ? c.ini : "") << "the file was changed";
        EXPECT_EQ(QFile::exists(ini), c.ini != nullptr) << "the program wrote a settings file";
    }
}

#ifndef _WIN32
// Opening a FIFO for reading waits for a writer: the program must start without one.
TEST(Startup, ASettingsFileThatIsAFifoIsReportedNotWaitedFor) {
    QTemporaryDir programDir, elsewhere;
    const QString program = ProbeIn(programDir);
    ASSERT_TRUE(QFile::copy(QStringLiteral(STARTUP_PROBE), program));
    yjx::test::MakeHistoryFile(programDir.filePath(QStringLiteral("History.dat")).toStdString());
    ASSERT_EQ(
        mkfifo(QFile::encodeName(programDir.filePath(QStringLiteral("youjixing.ini"))).constData(), 0600), 0);
    const std::string out = RunFrom(program, elsewhere.path());
    EXPECT_NE(out.find("youjixing.ini:无法读取此文件\n"), std::string::npos) << out;
    EXPECT_NE(out.find("panel=查询端口由爱查快递提供\n"), std::string::npos) << out;
}
#endif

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
