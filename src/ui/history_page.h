// The page "历史记录": the kept queries with their parcels' states, re-run by a double-click, deleted
// or all refreshed through the popup menu, and the offer to keep a number that a query found.
#pragma once

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "history/history_repository.h"
#include "history/query_time.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/report_list.h"
#include "platform/widgets/tab_control.h"
#include "tracking/tracking_service.h"
#include "ui/history_model.h"
#include "ui/parcel_refresh.h"

namespace yjx {

class HistoryPage final : public QWidget {
    Q_OBJECT
public:
    // Takes its place as the tab control's next page.
    HistoryPage(TabControl& tabs, Dialogs& dialogs, TrackingService& tracking);

    // Opens History.dat in the current directory and lists it, or says it can't. A file another
    // program keeps locked is no failure: it is opened when the user next acts on the history.
    void OpenHistory();
    // After a successful query: unless the number is kept already, asks, takes a remark and keeps it.
    void OfferToSave(const QString& companyName, const QString& companyCode, const QString& number);

    void RequeryFromHistory();
    void ShowHistoryMenu();
    void DeleteHistoryRecord();
    void DeleteAllHistory();
    // "全部刷新" and F5: asks about every kept parcel that is neither delivered nor checked in the
    // last 30 minutes, two at a time, showing the progress below the list; while that runs, stops it.
    void RefreshAll();
    // Closing the window: the refresh stops at once, and every state that came is kept.
    void StopRefresh();
    // A query found a parcel: the kept records with this company and number take its state.
    void KeepState(const QString& companyCode, const QString& number, const QString& state,
                   const TrackingStep& latest);

    // Where the time of a saved query comes from; tests set their own.
    void SetClock(std::function<LocalTime()> clock) { clock_ = std::move(clock); }
    // Where the time of a check comes from, in seconds since 1970 UTC; tests set their own.
    void SetCheckClock(std::function<qint64()> clock) { checkClock_ = std::move(clock); }

    ReportList* historyList;
    QLabel* hintLabel;
    // Only ever popped up over the history list, so no menu bar shows it.
    QMenu* historyMenu;
    QAction* deleteRecordAction;
    QAction* deleteAllAction;
    QAction* refreshAction;
    ParcelRefresh* parcelRefresh;

signals:
    void requeryRequested(const QString& companyName, const QString& companyCode, const QString& number);
    // The file holds what the program cannot go on with; the message says what.
    void historyDamaged(const QString& message);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Pending: the open met another program's lock, and is tried again at the user's next action.
    // Closed: never opened, or refused (said once).
    enum class Store { Closed, Pending, Open };
    // Tries a pending open again; whether the history can be used now.
    bool Usable();
    // The record behind the selected row as the file holds it now; nothing when it is gone or could
    // not be read.
    std::optional<HistoryRecord> ReadSelectedRecord();
    // A refresh's answer: the state kept and counted.
    void Checked(const ParcelKey& parcel, const TrackingResult& result);
    // Writes the states a refresh has found so far. While the refresh runs, a batch that meets
    // another program's lock waits for the next one instead of holding the window.
    void KeepChecks(LockWait wait = LockWait::Action);
    // The hint below the list says how the refresh ended, until the user's next action.
    void ShowRefreshSummary(bool stopped);
    void ClearRefreshSummary();

    struct RefreshCount {
        qsizetype delivered = 0;
        qsizetype failed = 0;
        bool unkept = false;  // a state could not be written to the file
    };

    Dialogs& dialogs_;
    HistoryRepository repository_;
    HistoryModel model_;
    Store store_ = Store::Closed;
    std::function<LocalTime()> clock_ = CurrentLocalTime;
    std::function<qint64()> checkClock_;
    RefreshCount count_;
    // A refresh's states not yet in the file: written a batch at a time, each batch one wait for the disk.
    QList<ParcelCheck> checks_;
    QTimer keepTimer_;
    bool summaryShown_ = false;
    bool unkeptSaid_ = false;  // that states could not be kept is said once a run
};

}  // namespace yjx
