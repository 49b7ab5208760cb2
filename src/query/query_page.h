// The page "快递查询": the query parameters, the query button and the list of the parcel's steps,
// and the one query flow: check the input, ask, show, and tell the window what was found.
#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "platform/ui/dialogs.h"
#include "platform/ui/report_list.h"
#include "platform/ui/tab_control.h"
#include "query/steps_model.h"
#include "tracking/tracking_service.h"

namespace yjx {

// What the user is told about a query that found nothing: "查询失败,请重试!", with the service's
// reason on a second line when it gave one; for a company the service does not carry, just that.
QString QueryFailureMessage(const TrackingResult& result);

class QueryPage final : public QWidget {
    Q_OBJECT
public:
    // Takes its place as the tab control's first page.
    QueryPage(TabControl& tabs, Dialogs& dialogs, TrackingService& tracking);

    // Fills the selector from the courier table, last row first, each entry carrying its classic code.
    void FillCompanies();

    // The query button's handler.
    void onQueryClicked();
    // Asks about a kept parcel; when found, shows its steps and "公司名称    快递单号" in the number box.
    bool Requery(const QString& companyName, const QString& companyCode, const QString& number);

    QGroupBox* parametersGroup;
    QLabel* companyLabel;
    QComboBox* companySelector;
    QLabel* numberLabel;
    QLineEdit* numberEdit;
    QPushButton* queryButton;
    QGroupBox* resultsGroup;
    ReportList* resultList;

signals:
    // A press found the parcel, with the company as the selector showed it and the number as typed
    // when the button was pressed.
    void parcelFound(const QString& companyName, const QString& companyCode, const QString& number);

private:
    // Asks, and shows the steps or why there are none; true when they are shown. A query pressed
    // while this one waited may have shown a newer answer: this older one is then dropped.
    bool AskAndShow(const QString& companyCode, const QString& number);

    Dialogs& dialogs_;
    TrackingService& tracking_;
    StepsModel steps_;
    quint64 queriesAsked_ = 0;
    quint64 shownQuery_ = 0;  // which of them the list shows
};

}  // namespace yjx
