// The page "快递查询": the query parameters, the query button and the list of the parcel's steps,
// and the one query flow: check the input, ask, show, and tell the window what was found.
#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <optional>

#include "platform/widgets/dialogs.h"
#include "platform/widgets/report_list.h"
#include "platform/widgets/tab_control.h"
#include "tracking/tracking_service.h"
#include "ui/steps_model.h"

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

    // The query button's handler: checks the input and asks. A query still waiting is dropped. With
    // no courier selected and a service that tells couriers from numbers, the number's format, or
    // else the service, names the courier first.
    void QueryClicked();
    // Asks about a kept parcel, held to the limits a typed number meets. When found, its steps are
    // shown with "公司名称    快递单号" in the number box. A query still waiting is dropped.
    void Requery(const QString& companyName, const QString& companyCode, const QString& number);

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
    // A re-query's steps are shown.
    void requeryShown();
    // Any query of the page found the parcel in this state, with this latest step.
    void parcelChecked(const QString& companyCode, const QString& number, const QString& state,
                       const yjx::TrackingStep& latest);
    // The answer to the page's query has been dealt with: shown (and, for a press, the offer to save
    // it made) or its failure message dismissed.
    void queryFinished();

private:
    // The query the page waits for: only its answer is shown.
    struct Waiting {
        quint64 query = 0;
        bool requery = false;
        QString companyName, companyCode, number;
        bool detecting = false;  // the service is asked which courier the number is
    };

    // While no courier was picked by hand, a number typed or pasted whose format names one selects it.
    void NumberEdited(const QString& text);
    // Selects the selector entry of this classic code; false when there is none.
    bool SelectCompany(const QString& companyCode);
    // Asks about the number with the selected courier.
    void AskSelected(const QString& number);
    void Detected(quint64 query, const CourierDetection& detection);

    // Asks the service (about the parcel, or which courier it is), dropping what was still waiting.
    void Ask(Waiting waiting);
    void Answered(quint64 query, TrackingResult result);

    Dialogs& dialogs_;
    TrackingService& tracking_;
    StepsModel steps_;
    std::optional<Waiting> waiting_;
    // The user chose a courier in the selector: a number's format never changes it afterwards.
    bool handPicked_ = false;
};

}  // namespace yjx
