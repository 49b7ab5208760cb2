// When a list has been painted after its rows changed: the moment a user sees the outcome of an
// action, which is where the in-process benchmarks stop their clocks.
#pragma once

#include <QAbstractItemView>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include "bench/process_run.h"

namespace yjx::bench {

class PaintWatch final : public QObject {
public:
    explicit PaintWatch(QAbstractItemView& view) : viewport_(view.viewport()) {
        viewport_->installEventFilter(this);
        QAbstractItemModel* model = view.model();
        const auto changed = [this] {
            if (changedNs_ == 0) changedNs_ = NowNs();
        };
        connect(model, &QAbstractItemModel::modelReset, this, changed);
        connect(model, &QAbstractItemModel::rowsInserted, this, changed);
        connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(model, &QAbstractItemModel::dataChanged, this, changed);
        connect(model, &QAbstractItemModel::layoutChanged, this, changed);
    }
    ~PaintWatch() override {
        if (viewport_) viewport_->removeEventFilter(this);
    }

    // Forgets what was seen; the next paint counts only after the next change of rows, or at
    // once when `anyPaint`.
    void Reset(bool anyPaint = false) {
        anyPaint_ = anyPaint;
        changedNs_ = 0;
        paintedNs_ = 0;
        paintSeen_ = false;
    }

    // Runs the event loop until the paint has been flushed; 0 when it did not come in time.
    long long WaitPainted(int timeoutMs = 600000) {
        if (paintedNs_ != 0) return paintedNs_;
        QEventLoop loop;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop_ = &loop;
        loop.exec();
        loop_ = nullptr;
        return paintedNs_;
    }

    long long ChangedNs() const { return changedNs_; }
    long long PaintedNs() const { return paintedNs_; }

    // Lets every paint that is due happen, so that a measurement starts from a settled window.
    static void Settle(int ms = 50) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == viewport_ && event->type() == QEvent::Paint && !paintSeen_ &&
            (anyPaint_ || changedNs_ != 0)) {
            paintSeen_ = true;
            // Stamped on the next turn of the loop, once this paint has been drawn and flushed.
            QTimer::singleShot(0, this, [this] {
                paintedNs_ = NowNs();
                if (loop_) loop_->quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> viewport_;
    QEventLoop* loop_ = nullptr;
    bool anyPaint_ = false;
    bool paintSeen_ = false;
    long long changedNs_ = 0;
    long long paintedNs_ = 0;
};

}  // namespace yjx::bench
