// The page "历史记录": the kept queries, re-run by a double-click, deleted through the popup menu.
#pragma once

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QWidget>

#include "history/history_store.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/report_list.h"
#include "platform/ui/tab_control.h"
#include "query/query_page.h"

namespace yjx {

class HistoryPage final : public QWidget {
public:
    // Takes its place as the tab control's next page; a re-query shows on `queryPage`.
    HistoryPage(TabControl& tabs, Dialogs& dialogs, HistoryStore& store, QueryPage& queryPage);

    void RequeryFromHistory();
    void ShowHistoryMenu();
    void DeleteHistoryRecord();
    void DeleteAllHistory();

    ReportList* 超级列表框2;
    QLabel* 透明标签3;
    // Only ever popped up over the history list, so no menu bar shows it.
    QMenu* 菜单;
    QAction* 删除该记录;
    QAction* 全部删除;

private:
    // The company and number of the record behind the selected row, as the file holds them now;
    // false when it is gone or could not be read.
    bool ReadSelectedRecord(HistoryRecord& record);

    TabControl& tabs_;
    Dialogs& dialogs_;
    HistoryStore& store_;
    QueryPage& queryPage_;
};

}  // namespace yjx
