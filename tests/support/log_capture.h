// What one logging category says while a LogCapture lives, with its message type; other categories
// go on to the handler that was there before.
#pragma once

#include <QMessageLogContext>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstring>
#include <mutex>

namespace yjx::test {

class LogCapture {
public:
    explicit LogCapture(const char* category) : category_(category) {
        std::lock_guard lock(Mutex());
        Active() = this;
        previous_ = qInstallMessageHandler(&LogCapture::Handle);
    }
    ~LogCapture() {
        std::lock_guard lock(Mutex());
        qInstallMessageHandler(previous_);
        Active() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Each message as "warning: text" (or debug, info, critical, fatal).
    QStringList Messages() const {
        std::lock_guard lock(Mutex());
        return messages_;
    }

private:
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static LogCapture*& Active() {
        static LogCapture* active = nullptr;
        return active;
    }

    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        QtMessageHandler previous = nullptr;
        {
            std::lock_guard lock(Mutex());
            LogCapture* capture = Active();
            if (capture && context.category && std::strcmp(context.category, capture->category_) == 0) {
                static constexpr const char* kTypes[] = {"debug", "warning", "critical", "fatal", "info"};
                capture->messages_.append(QString::fromLatin1(kTypes[type]) + QStringLiteral(": ") + text);
                return;
            }
            if (capture) previous = capture->previous_;
        }
        if (previous) previous(type, context, text);
    }

    const char* category_;
    QtMessageHandler previous_ = nullptr;
    QStringList messages_;
};

}  // namespace yjx::test
