// The program's one window: the frame, the tab control with its two pages, the status bar, and the
// services the pages share. What crosses from one page to the other goes through here.
#pragma once

#include <QLabel>
#include <QWidget>

#include "history/history_page.h"
#include "platform/http/http_client.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/tab_control.h"
#include "query/query_page.h"
#include "tracking/tracking_service.h"

namespace yjx {

class MainWindow final : public QWidget {
public:
    explicit MainWindow(Dialogs& dialogs, TrackingSettings tracking = BuiltInTrackingSettings());
    ~MainWindow() override;

    // Runs once, after the controls exist and before the window is shown.
    void OnCreated();

    TabControl* tabs;
    QueryPage* queryPage;
    HistoryPage* historyPage;
    StatusBar* statusBar;
    QLabel* creditPanel;
    QLabel* authorPanel;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    HttpWarmUp httpWarmUp_;
    bool drawn_ = false;  // the first paint has come
    Dialogs& dialogs_;
    TrackingService tracking_;
};

}  // namespace yjx
