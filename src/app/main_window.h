// The program's one window: its controls under their own names, and the handlers bound to them.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QWidget>
#include <functional>

#include "app/courier_table.h"
#include "history/query_time.h"
#include "platform/dialogs.h"
#include "platform/record_database.h"
#include "platform/report_list.h"
#include "query/tracking_query.h"

namespace yjx {

// The whole number a list cell starts with (its leading digits); 0 when there are none.
std::int64_t LeadingInteger(std::string_view text);

class MainWindow final : public QWidget {
public:
    explicit MainWindow(Dialogs& dialogs, TrackingSettings tracking = BuiltInTrackingSettings());
    ~MainWindow() override;

    // Runs once, after the controls exist and before the window is shown.
    void OnCreated();

    // Query page.
    void On按钮1Clicked();
    void ShowTrackingResult(const TextArray& times, const TextArray& descriptions);

    // Saving a successful query: the company entry and the number it was asked with, which other
    // handlers running while it waited may since have changed on screen.
    void OfferToSaveQuery(int selectedEntry, const Text& queriedNumber);

    // History page.
    void RequeryFromHistory();
    void ShowHistoryMenu();
    void DeleteHistoryRecord();
    void DeleteAllHistory();

    // History.
    void OpenHistoryStore();
    void RefreshHistory();

    RecordDatabase& Database() { return database_; }
    // Where the time of a saved query comes from; tests set their own.
    void SetClock(std::function<LocalTime()> clock) { clock_ = std::move(clock); }
    const CourierTable& Couriers() const { return couriers_; }

    QTabWidget* 选择夹1;
    QWidget* 快递查询页;
    QWidget* 历史记录页;
    QGroupBox* 分组框1;
    QLabel* 透明标签1;
    QComboBox* 组合框1;
    QLabel* 透明标签2;
    QLineEdit* 快递单号;
    QPushButton* 按钮1;
    QGroupBox* 分组框2;
    ReportList* 超级列表框1;
    ReportList* 超级列表框2;
    QLabel* 透明标签3;
    QStatusBar* 状态条1;
    QLabel* 状态栏面板0;
    QLabel* 状态栏面板1;
    QMenu* 菜单;
    QAction* 删除该记录;
    QAction* 全部删除;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The code of the company a selector entry stands for, by the table row it carries.
    Text CourierCode(int itemValue) const;
    void BuildControls();
    void BindEvents();
    void RenumberIds();
    Text HistoryCell(std::int64_t record, int column);
    // The number in column 0 of the history list's selected row.
    std::int64_t SelectedRowNumber() const;

    Dialogs& dialogs_;
    CourierTable couriers_;
    RecordDatabase database_;
    TrackingService tracking_;
    std::function<LocalTime()> clock_ = CurrentLocalTime;
    // Set once the window is closed: a handler still waiting for an answer then ends quietly.
    bool closed_ = false;
};

}  // namespace yjx
