// The program's one window: the frame, the tab control with its two pages, the status bar, and the
// services the pages share. What crosses from one page to the other goes through here.
#pragma once

#include <QLabel>
#include <QWidget>

#include "platform/http/http_client.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/status_bar.h"
#include "platform/widgets/tab_control.h"
#include "tracking/tracking_service.h"
#include "ui/history_page.h"
#include "ui/query_page.h"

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
