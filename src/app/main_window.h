// The program's one window: the frame, the tab control with its two pages, the status bar, and the
// services the pages share.
#pragma once

#include <QLabel>
#include <QWidget>

#include "history/history_page.h"
#include "history/history_store.h"
#include "platform/http/http_client.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/tab_control.h"
#include "query/query_page.h"
#include "tracking/courier_table.h"
#include "tracking/tracking_service.h"

namespace yjx {

class MainWindow final : public QWidget {
public:
    explicit MainWindow(Dialogs& dialogs, TrackingSettings tracking = BuiltInTrackingSettings());
    ~MainWindow() override;

    // Runs once, after the controls exist and before the window is shown.
    void OnCreated();

    HistoryStore& History() { return history_; }
    const CourierTable& Couriers() const { return couriers_; }

    TabControl* 选择夹1;
    QueryPage* 快递查询页;
    HistoryPage* 历史记录页;
    StatusBar* 状态条1;
    QLabel* 状态栏面板0;
    QLabel* 状态栏面板1;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    HttpWarmUp httpWarmUp_;
    bool drawn_ = false;  // the first paint has come
    Dialogs& dialogs_;
    CourierTable couriers_;
    TrackingService tracking_;
    HistoryStore history_;
};

}  // namespace yjx
