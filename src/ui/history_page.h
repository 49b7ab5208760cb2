// The page "历史记录": the kept queries, re-run by a double-click, deleted through the popup menu,
// and the offer to keep a number that a query found.
#pragma once

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QWidget>
#include <functional>

#include "history/history_repository.h"
#include "history/query_time.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/report_list.h"
#include "platform/widgets/tab_control.h"
#include "ui/history_model.h"

namespace yjx {

class HistoryPage final : public QWidget {
    Q_OBJECT
public:
    // Takes its place as the tab control's next page.
    HistoryPage(TabControl& tabs, Dialogs& dialogs);

    // Opens History.dat in the current directory and lists it, or says it can't. A file another
    // program keeps locked is no failure: it is opened when the user next acts on the history.
    void OpenHistory();
    // After a successful query: unless the number is kept already, asks, takes a remark and keeps it.
    void OfferToSave(const QString& companyName, const QString& companyCode, const QString& number);

    void RequeryFromHistory();
    void ShowHistoryMenu();
    void DeleteHistoryRecord();
    void DeleteAllHistory();

    // Where the time of a saved query comes from; tests set their own.
    void SetClock(std::function<LocalTime()> clock) { clock_ = std::move(clock); }

    ReportList* historyList;
    QLabel* hintLabel;
    // Only ever popped up over the history list, so no menu bar shows it.
    QMenu* historyMenu;
    QAction* deleteRecordAction;
    QAction* deleteAllAction;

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

    Dialogs& dialogs_;
    HistoryRepository repository_;
    HistoryModel model_;
    Store store_ = Store::Closed;
    std::function<LocalTime()> clock_ = CurrentLocalTime;
};

}  // namespace yjx
