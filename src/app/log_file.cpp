#include "app/log_file.h"

#include <QDateTime>
#include <atomic>

namespace yjx {
namespace {

// Read by whichever thread logs.
std::atomic<LogFile*> active = nullptr;
// A message raised while a line is being written (by the file functions themselves) must not come
// back into the file.
thread_local bool writing = false;

// No real warning is this long; a longer one is cut, so that one line cannot defeat the bound.
constexpr qsizetype kMaxMessageChars = 16 * 1024;

QStringList WithoutEmpty(QStringList texts) {
    texts.removeAll(QString());
    return texts;
}

}  // namespace

LogFile::LogFile(const QString& path, const QStringList& credentials, qint64 maxBytes)
    : file_(path), mask_(WithoutEmpty(credentials)), maxBytes_(maxBytes) {
    active = this;
    previous_ = qInstallMessageHandler(&LogFile::Handle);
}

LogFile::~LogFile() {
    qInstallMessageHandler(previous_);
    active = nullptr;
}

void LogFile::Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    LogFile* log = active.load();
    if (!log) return;
    const bool warning = type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg;
    if (warning && !writing) {
        writing = true;
        log->Write(context, message);
        writing = false;
    }
#ifdef _WIN32
    const bool forward = !warning || type == QtFatalMsg;
#else
    const bool forward = true;
#endif
    if (forward && log->previous_) {
        // What stderr shows is masked as the file is.
        QString shown = message;
        log->mask_.Apply(shown);
        log->previous_(type, context, shown);
    }
}

void LogFile::Write(const QMessageLogContext& context, QString message) {
    message.truncate(kMaxMessageChars);
    mask_.Apply(message);
    message.replace(u'\r', u' ').replace(u'\n', u' ');
    const QDateTime now = QDateTime::currentDateTime();
    // Local time with its offset: a report read elsewhere still says when.
    const QByteArray line =
        (now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate) + u' ' +
         QLatin1StringView(context.category ? context.category : "default") + u' ' + message + u'\n')
            .toUtf8();
    std::lock_guard lock(mutex_);
    if (failed_) return;
    if (!file_.isOpen() && !file_.open(QIODevice::WriteOnly | QIODevice::Append)) {
        failed_ = true;
        return;
    }
    if (file_.size() > 0 && file_.size() + line.size() > maxBytes_) {
        file_.close();
        const QString older = file_.fileName() + QStringLiteral(".1");
        QFile::remove(older);
        // Should the rename fail (another program holding the file), the file starts over all the
        // same: the bound holds.
        QFile::rename(file_.fileName(), older);
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            failed_ = true;
            return;
        }
    }
    // Flushed with each line: the lines before a crash are the ones a report needs.
    if (file_.write(line) != line.size() || !file_.flush()) failed_ = true;
}

}  // namespace yjx
