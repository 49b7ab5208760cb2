// youjixing.log beside History.dat: every warning of the run, the program's own and Qt's, since a
// Windows GUI program has no console. This file is what a user sends with a report.
#pragma once

#include <QFile>
#include <QStringList>
#include <QtGlobal>
#include <mutex>

#include "tracking/provider_support.h"

namespace yjx {

inline constexpr char kLogFileName[] = "youjixing.log";
// Past this the file becomes youjixing.log.1 (replacing an older one) and a new one begins: at most
// twice this is kept.
inline constexpr qint64 kLogFileMaxBytes = qint64{1} << 20;

// While it lives, it is Qt's message handler: each warning, critical or fatal message becomes one
// line "local ISO time, category, message" in the file, with `credentials` masked. The file is
// created with the first such line, never before; one that cannot be written is given up on
// silently. On Linux every message also goes on to the handler that was there before (stderr);
// on Windows only debug and info messages do, and fatal ones, so that they still end the process.
class LogFile {
public:
    LogFile(const QString& path, const QStringList& credentials, qint64 maxBytes = kLogFileMaxBytes);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message);
    void Write(const QMessageLogContext& context, QString message);

    std::mutex mutex_;
    QFile file_;
    const CredentialMask mask_;
    const qint64 maxBytes_;
    bool failed_ = false;  // the file could not be written: no more tries
    QtMessageHandler previous_ = nullptr;
};

}  // namespace yjx
