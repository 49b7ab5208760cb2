/*
 * Builds the query tab and runs one query at a time. The button handler checks the number and
 * picks a courier: the selected one, one named by the number's format, or one the service detects.
 * Ask then sends the request and records its id in waiting_. Answers come through the tracking
 * service's answered and detected signals, which also carry other queries of that shared service,
 * so each handler acts only on the id held in waiting_. A found answer fills the steps model and
 * is reported through parcelFound or requeryShown, then parcelChecked and queryFinished. A failure
 * shows a message box and then emits queryFinished alone.
 */
#include "ui/query_page.h"

#include <ranges>

#include "platform/text/shown_text.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/widget_setup.h"
#include "tracking/courier_rules.h"
#include "tracking/courier_table.h"
#include "ui/tracking_number.h"

namespace yjx {

// An Unserved result shows only the service's reason, with no retry text. For other failures an
// empty reason gives just "查询失败,请重试!", and a reason gives that text with the reason on the line
// below.
QString QueryFailureMessage(const TrackingResult& result) {
    if (result.outcome == TrackingResult::Outcome::Unserved) return result.shownReason;
    QString message = QStringLiteral("查询失败,请重试!");
    if (!result.shownReason.isEmpty()) message += u'\n' + result.shownReason;
    return message;
}

QueryPage::QueryPage(TabControl& tabs, Dialogs& dialogs, TrackingService& tracking)
    : dialogs_(dialogs), tracking_(tracking) {
    setObjectName(QStringLiteral("快递查询页"));
    tabs.addTab(this, QStringLiteral("快递查询"));
    parametersGroup =
        NamedOnPage(new QGroupBox(QStringLiteral("查询参数"), this), "分组框1", tabs, QRect(11, 32, 384, 64));
    parametersGroup->setAlignment(Qt::AlignLeft);
    companyLabel =
        MakeLabel("透明标签1", QStringLiteral("请选择快递公司"), parametersGroup, QRect(8, 16, 88, 16));
    companySelector = Named(new QComboBox(parametersGroup), "组合框1", QRect(8, 32, 85, 22));
    // Field and opened list together about 160 pixels.
    MakeDropDownList(companySelector, 8);
    BlackOnWhite(companySelector);
    numberLabel =
        MakeLabel("透明标签2", QStringLiteral("请输入快递单号:"), parametersGroup, QRect(104, 16, 176, 16));
    numberEdit = Named(new QLineEdit(parametersGroup), "快递单号", QRect(104, 32, 216, 20));
    // This caps what the box accepts as it is typed; the GBK byte limits are checked separately,
    // by TrackingNumberProblem, when a query is made.
    numberEdit->setMaxLength(kEditBoxMaxLength);
    numberEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    BlackOnWhite(numberEdit);
    HideSelectionWithoutFocus(numberEdit);
    queryButton =
        Named(new QPushButton(QStringLiteral("查询"), parametersGroup), "按钮1", QRect(325, 31, 50, 22));
    queryButton->setAutoDefault(false);  // Enter in the edit box must not start a query
    // Clearing both the auto-default and the default flag keeps Enter from reaching the button by
    // either route.
    queryButton->setDefault(false);

    resultsGroup = NamedOnPage(new QGroupBox(QStringLiteral("查询结果"), this), "分组框2", tabs,
                               QRect(11, 98, 384, 178));
    resultsGroup->setAlignment(Qt::AlignLeft);
    resultList =
        Named(new ReportList(&steps_, {120, 300}, resultsGroup), "超级列表框1", QRect(7, 17, 370, 156));
    BlackOnWhite(resultList);
    // A screen reader names each control by the label the user reads beside it.
    companySelector->setAccessibleName(QStringLiteral("请选择快递公司"));
    numberEdit->setAccessibleName(QStringLiteral("请输入快递单号:"));
    resultList->setAccessibleName(QStringLiteral("快递查询"));
    HideSelectionWithoutFocus(resultList);
    // Group boxes and labels take no focus, so Tab moves only among the inputs and lists, in the
    // order the main window sets.
    for (QWidget* w :
         std::initializer_list<QWidget*>{parametersGroup, resultsGroup, companyLabel, numberLabel})
        w->setFocusPolicy(Qt::NoFocus);

    connect(queryButton, &QPushButton::clicked, this, [this] { QueryClicked(); });
    // Both signals report every query of the shared service, a history refresh's included; the
    // handlers below filter by the id in waiting_.
    connect(&tracking_, &TrackingService::answered, this, &QueryPage::Answered);
    connect(&tracking_, &TrackingService::detected, this, &QueryPage::Detected);
    // Only the user's own choice and typing: what the program sets itself is neither.
    connect(companySelector, &QComboBox::activated, this, [this] { handPicked_ = true; });
    connect(numberEdit, &QLineEdit::textEdited, this, &QueryPage::NumberEdited);
}

// The table is walked backwards, so its last row becomes the first entry. No entry is current
// afterwards (index -1), which is the state in which QueryClicked turns to the number's format or
// to detection.
void QueryPage::FillCompanies() {
    for (const Courier& courier : std::views::reverse(CourierTable()))
        companySelector->addItem(courier.name.toString(), courier.code.toString());
    companySelector->setCurrentIndex(-1);
    FitDropDownToEntries(companySelector);
}

void QueryPage::NumberEdited(const QString& text) {
    // handPicked_ is never cleared here, so after one hand pick formats stop choosing for the
    // window's lifetime. A format naming a courier the selector lacks changes nothing, because
    // SelectCompany finds no entry.
    if (handPicked_) return;
    if (const std::optional<QString> code = CourierOfNumber(text)) SelectCompany(*code);
}

bool QueryPage::SelectCompany(const QString& companyCode) {
    // findData matches the code stored as item data by FillCompanies, not the shown name.
    const int entry = companySelector->findData(companyCode);
    if (entry != -1) companySelector->setCurrentIndex(entry);
    return entry != -1;
}

void QueryPage::QueryClicked() {
    const QString number = numberEdit->text();
    // With nothing selected the order is: no detection support, or a number failing its limits,
    // gives the pick-a-courier message; then a format match selects and asks; only then is the
    // service asked to detect. For example, "12345" is five bytes, so the user is asked to pick a
    // courier rather than shown the length message.
    if (companySelector->currentIndex() == -1) {
        if (!tracking_.DetectsCouriers() || !TrackingNumberProblem(number).isEmpty()) {
            dialogs_.MessageBox(QStringLiteral("请选择快递后再进行查询"), MessageKind::Error);
            return;
        }
        // A number the program set itself was never read for its format; one no rule settles is
        // the service's to tell.
        const std::optional<QString> code = CourierOfNumber(number);
        if (!(code && SelectCompany(*code))) {
            // Fields in declaration order: query 0 until Ask fills it, not a re-query, no company
            // name or code, the number, and detecting set.
            Ask({0, false, {}, {}, number, true});
            return;
        }
    }
    AskSelected(number);
}

void QueryPage::AskSelected(const QString& number) {
    // A bad number is reported and focus goes back to the box; nothing is sent, so a query already
    // waiting keeps waiting.
    if (const QString problem = TrackingNumberProblem(number); !problem.isEmpty()) {
        dialogs_.MessageBox(problem, MessageKind::Error);
        numberEdit->setFocus();
        return;
    }
    // The index is never -1 here: both callers reach this line only after an entry has been
    // selected.
    const int entry = companySelector->currentIndex();
    const QString companyName = companySelector->itemText(entry);
    const QString companyCode = companySelector->itemData(entry).toString();
    Ask({0, false, companyName, companyCode, number});
}

void QueryPage::Detected(quint64 query, const CourierDetection& detection) {
    // waiting_ is cleared before AskSelected, so Ask does not cancel the detection that has just
    // answered.
    if (!waiting_ || !waiting_->detecting || waiting_->query != query) return;
    const QString number = waiting_->number;
    waiting_.reset();
    // One courier, and one the program carries: the query goes on with it, shown in the selector.
    if (detection.companyCodes.size() == 1 && SelectCompany(detection.companyCodes.constFirst())) {
        AskSelected(number);
        return;
    }
    // Several codes, none, or a code the selector lacks all end here, with the service's reason,
    // when it gives one, on a second line.
    QString message = QStringLiteral("请选择快递后再进行查询");
    if (!detection.shownReason.isEmpty()) message += u'\n' + detection.shownReason;
    dialogs_.MessageBox(message, MessageKind::Error);
    emit queryFinished();
}

void QueryPage::Requery(const QString& companyName, const QString& companyCode, const QString& number) {
    // Another program may have stored any text as the number.
    if (const QString problem = TrackingNumberProblem(number); !problem.isEmpty()) {
        dialogs_.MessageBox(problem, MessageKind::Error);
        return;
    }
    // Requery is set, so a found answer emits requeryShown instead of parcelFound, and the kept
    // parcel is not offered for saving again.
    Ask({0, true, companyName, companyCode, number});
}

void QueryPage::Ask(Waiting waiting) {
    // The earlier query is cancelled first; if its answer still comes, it fails the id check in
    // Answered or Detected.
    if (waiting_) tracking_.Cancel(waiting_->query);
    waiting.query = waiting.detecting ? tracking_.Detect(waiting.number)
                                      : tracking_.Ask(waiting.companyCode, waiting.number);
    waiting_ = std::move(waiting);
}

void QueryPage::Answered(quint64 query, TrackingResult result) {
    // Answers to queries of others (a refresh of saved parcels) and to superseded ones are not ours.
    if (!waiting_ || waiting_->detecting || waiting_->query != query) return;
    // waiting_ is emptied before any message box or signal, so a slot that starts another query
    // finds nothing waiting.
    const Waiting asked = *std::move(waiting_);
    waiting_.reset();
    if (!result.Found()) {
        dialogs_.MessageBox(QueryFailureMessage(result), MessageKind::Error);
        emit queryFinished();
        return;
    }
    // The latest step is copied before the steps are moved into the model.
    const TrackingStep latest = result.steps.constLast();
    steps_.Show(std::move(result.steps));
    resultList->ScrollToLast();
    if (asked.requery) {
        // setText emits no textEdited, so this text never makes NumberEdited choose a courier.
        numberEdit->setText(ShownText(asked.companyName + QStringLiteral("    ") + asked.number));
        emit requeryShown();
    } else {
        emit parcelFound(asked.companyName, asked.companyCode, asked.number);
    }
    // After the offer to save: a number kept just now gets its state too.
    emit parcelChecked(asked.companyCode, asked.number, result.state, latest);
    emit queryFinished();
}

}  // namespace yjx
