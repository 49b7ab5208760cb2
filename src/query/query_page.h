// The page "快递查询": the query parameters, the query button and the list of the parcel's steps.
#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/report_list.h"
#include "platform/ui/tab_control.h"
#include "tracking/courier_table.h"
#include "tracking/tracking_service.h"

namespace yjx {

// What a successful press asked about: the company as the selector showed it and the number as
// typed, fixed when the button was pressed.
struct QueriedParcel {
    Text companyName;
    Text companyCode;
    Text trackingNumber;
};

// What the user is told about a query that found nothing: "查询失败,请重试!", with the service's
// reason on a second line when it gave one; for a company the service does not carry, just that.
Text QueryFailureMessage(const TrackingResult& result);

class QueryPage final : public QWidget {
public:
    // Takes its place as the tab control's first page.
    QueryPage(TabControl& tabs, Dialogs& dialogs, TrackingService& tracking, const CourierTable& couriers);

    // Fills the selector from the courier table, last row first, each entry carrying its table row.
    void FillCompanies();

    // The click handler of 按钮1.
    void On按钮1Clicked();
    // Replaces the results list with one row per step, scrolled to the last. The list reads the
    // steps where they are, so a long answer is held once.
    void ShowTrackingResult(TrackingResult result);
    // Runs after a press whose query was found and shown.
    void SetOnFound(std::function<void(const QueriedParcel&)> onFound) { onFound_ = std::move(onFound); }

    TrackingService& Tracking() { return tracking_; }

    QGroupBox* 分组框1;
    QLabel* 透明标签1;
    QComboBox* 组合框1;
    QLabel* 透明标签2;
    QLineEdit* 快递单号;
    QPushButton* 按钮1;
    QGroupBox* 分组框2;
    ReportList* 超级列表框1;

private:
    Dialogs& dialogs_;
    TrackingService& tracking_;
    const CourierTable& couriers_;
    std::function<void(const QueriedParcel&)> onFound_;
};

}  // namespace yjx
