/*
 * Builds the courier query page on a tab control: a parameters group with a company selector, a
 * number box and a query button, and a results group with a two-column list of times and
 * descriptions. A press checks the selection and the number's length, asks the tracking service,
 * then fills the list and passes the queried parcel to onFound_. A cancelled query ends silently;
 * any other failure becomes an error message.
 */
#include "query/query_page.h"

#include "platform/text/codec.h"
#include "platform/ui/controls.h"
#include "platform/ui/widget_setup.h"

namespace yjx {
namespace {

// No real tracking number comes near this; a longer text is refused rather than sent.
constexpr std::size_t kMaxNumberBytes = 256;

}  // namespace

Text QueryFailureMessage(const TrackingResult& result) {
    // A company the service does not carry gets only the service's own reason, with no retry
    // prompt.
    if (result.outcome == TrackingResult::Outcome::Unserved) return result.shownReason;
    Text message = Gbk("查询失败,请重试!");
    if (!result.shownReason.empty()) message += "\n" + result.shownReason;
    return message;
}

QueryPage::QueryPage(TabControl& tabs, Dialogs& dialogs, TrackingService& tracking,
                     const CourierTable& couriers)
    : dialogs_(dialogs), tracking_(tracking), couriers_(couriers) {
    setObjectName(QStringLiteral("快递查询页"));
    tabs.addTab(this, QStringLiteral("快递查询"));
    // Group boxes are placed in tab-control coordinates through NamedOnPage; the controls inside
    // them use plain Named, relative to their group box.
    分组框1 =
        NamedOnPage(new QGroupBox(QStringLiteral("查询参数"), this), "分组框1", tabs, QRect(11, 32, 384, 64));
    分组框1->setAlignment(Qt::AlignLeft);
    透明标签1 = MakeLabel("透明标签1", "请选择快递公司", 分组框1, QRect(8, 16, 88, 16));
    组合框1 = Named(new QComboBox(分组框1), "组合框1", QRect(8, 32, 85, 22));
    // Field and opened list together about 160 pixels.
    MakeDropDownList(组合框1, 8);
    BlackOnWhite(组合框1);
    透明标签2 = MakeLabel("透明标签2", "请输入快递单号:", 分组框1, QRect(104, 16, 176, 16));
    快递单号 = Named(new QLineEdit(分组框1), "快递单号", QRect(104, 32, 216, 20));
    快递单号->setMaxLength(kEditBoxMaxLength);
    快递单号->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    BlackOnWhite(快递单号);
    HideSelectionWithoutFocus(快递单号);
    按钮1 = Named(new QPushButton(QStringLiteral("查询"), 分组框1), "按钮1", QRect(325, 31, 50, 22));
    按钮1->setAutoDefault(false);  // Enter in the edit box must not start a query
    按钮1->setDefault(false);

    分组框2 = NamedOnPage(new QGroupBox(QStringLiteral("查询结果"), this), "分组框2", tabs,
                          QRect(11, 98, 384, 178));
    分组框2->setAlignment(Qt::AlignLeft);
    超级列表框1 =
        Named(new ReportList({{"时间", 120}, {"结果", 300}}, 分组框2), "超级列表框1", QRect(7, 17, 370, 156));
    BlackOnWhite(超级列表框1);
    // A screen reader names each control by the label the user reads beside it.
    组合框1->setAccessibleName(QStringLiteral("请选择快递公司"));
    快递单号->setAccessibleName(QStringLiteral("请输入快递单号:"));
    超级列表框1->setAccessibleName(QStringLiteral("快递查询"));
    HideSelectionWithoutFocus(超级列表框1);
    // Group boxes and labels take no focus, so Tab moves only among the selector, number box,
    // button and list.
    for (QWidget* w : std::initializer_list<QWidget*>{分组框1, 分组框2, 透明标签1, 透明标签2})
        w->setFocusPolicy(Qt::NoFocus);

    connect(按钮1, &QPushButton::clicked, this, [this] { On按钮1Clicked(); });
}

void QueryPage::FillCompanies() {
    // Each insert at the top pushes the earlier names down: the selector ends in reverse table order.
    int position = 0;
    // Each entry's value is its 1-based table index, which a query later hands to couriers_.Code.
    for (std::size_t i = 1; i <= couriers_.names.size(); ++i) {
        position = InsertEntry(组合框1, position, couriers_.names[i - 1], static_cast<int>(i));
    }
    // No entry is selected at first, so a press before choosing one is refused.
    组合框1->setCurrentIndex(-1);
    FitDropDownToEntries(组合框1);
}

void QueryPage::On按钮1Clicked() {
    if (组合框1->currentIndex() == -1) {
        dialogs_.MessageBox(Gbk("请选择快递后再进行查询"), MessageKind::Error);
        return;
    }
    Text number = EditText(快递单号);
    // A length of five or fewer is refused; six is the shortest number accepted.
    if (TextLength(number) <= 5) {
        dialogs_.MessageBox(Gbk("快递单号的长度必须大于5"), MessageKind::Error);
        快递单号->setFocus();
        return;
    }
    if (TextLength(number) > kMaxNumberBytes) {
        dialogs_.MessageBox(Gbk("快递单号的长度不能超过256"), MessageKind::Error);
        快递单号->setFocus();
        return;
    }
    const int entry = 组合框1->currentIndex();
    // The parcel keeps the selector's shown name, the code for the entry's value and the number as
    // typed, for onFound_.
    const QueriedParcel parcel{ItemText(组合框1, entry), couriers_.Code(ItemValue(组合框1, entry)),
                               std::move(number)};
    TrackingResult result = tracking_.TrackingQuery(parcel.companyCode, parcel.trackingNumber);
    // A cancelled query shows nothing: no message and no change to the list.
    if (result.outcome == TrackingResult::Outcome::Cancelled) return;
    if (!result.Found()) {
        dialogs_.MessageBox(QueryFailureMessage(result), MessageKind::Error);
        return;
    }
    ShowTrackingResult(std::move(result));
    if (onFound_) onFound_(parcel);
}

void QueryPage::ShowTrackingResult(TrackingResult result) {
    auto steps = std::make_shared<const std::vector<TrackingStep>>(std::move(result.steps));
    const auto count = static_cast<int>(steps->size());
    // The list reads the answer itself, kept for as long as the list shows it.
    超级列表框1->ShowRows(count,
                          [steps, text = std::move(result.text)](int row, int column) -> std::string_view {
                              const TrackingStep& step = (*steps)[static_cast<std::size_t>(row)];
                              // Column 0 shows the step's time; every other column shows its
                              // description.
                              return column == 0 ? step.time : step.description;
                          });
    // Brings the last step, row count - 1, into view.
    超级列表框1->EnsureVisible(count - 1);
}

}  // namespace yjx
