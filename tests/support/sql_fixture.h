// Test fixtures that build History.dat files the way other tools would: with plain SQL.
#pragma once

#include <QTemporaryDir>
#include <string>

namespace yjx::test {

// Runs SQL against a file (created if missing); fails the test on an SQL error.
void RunSql(const std::string& path, const std::string& sql);
// One value by SQL, as text ("" for NULL); fails the test on an SQL error.
std::string QuerySql(const std::string& path, const std::string& sql);
// "PRAGMA integrity_check" result.
std::string IntegrityCheck(const std::string& path);

// The program's own schema, created by the program's own code.
void MakeHistoryFile(const std::string& path);

// A temporary folder that is also the current directory while it lives.
class TempCwd {
public:
    TempCwd();
    ~TempCwd();
    std::string Path(const std::string& name) const;

private:
    QTemporaryDir dir_;
    QString previous_;
};

}  // namespace yjx::test
