#include "ui/history_page.h"

#include <QDateTime>

#include "platform/text/gbk.h"
#include "platform/text/shown_text.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/widget_setup.h"
#include "tracking/parcel_state.h"
#include "ui/tracking_number.h"

namespace yjx {
namespace {

constexpr char kHint[] = "双击记录可进行查询,右击弹出菜单";
// 快递100 asks that a number be queried at most once in 30 minutes.
constexpr qint64 kRecheckSeconds = 30 * 60;
// How long a refresh's states wait to be written together: the list shows them this much later, and
// a refresh of thousands of parcels waits for the disk twice a second rather than once a parcel.
constexpr int kKeepEveryMs = 500;

}  // namespace

HistoryPage::HistoryPage(TabControl& tabs, Dialogs& dialogs, TrackingService& tracking)
    : dialogs_(dialogs), model_(repository_), checkClock_([] { return QDateTime::currentSecsSinceEpoch(); }) {
    setObjectName(QStringLiteral("历史记录页"));
    tabs.addTab(this, QStringLiteral("历史记录"));
    historyList = NamedOnPage(new ReportList(&model_, {50, 100, 120, 100, 120, 60}, this), "超级列表框2",
                              tabs, QRect(11, 30, 384, 226));
    BlackOnWhite(historyList);
    historyList->setAccessibleName(
        QStringLiteral("历史记录"));  // named by its page, as screen readers announce it
    HideSelectionWithoutFocus(historyList);
    hintLabel = MakeLabel("透明标签3", QString::fromUtf8(kHint), this, QRect());
    tabs.PlaceOnPage(hintLabel, QRect(11, 256, 384, 24));
    hintLabel->setFocusPolicy(Qt::NoFocus);

    historyMenu = new QMenu(QStringLiteral("菜单"), this);
    historyMenu->setObjectName(QStringLiteral("菜单"));
    deleteRecordAction = historyMenu->addAction(QStringLiteral("删除该记录"));
    deleteRecordAction->setObjectName(QStringLiteral("删除该记录"));
    deleteAllAction = historyMenu->addAction(QStringLiteral("全部删除"));
    deleteAllAction->setObjectName(QStringLiteral("全部删除"));
    refreshAction = historyMenu->addAction(QStringLiteral("全部刷新"));
    refreshAction->setObjectName(QStringLiteral("全部刷新"));
    // F5 where the list has the focus; the menu shows the key beside the item.
    refreshAction->setShortcut(Qt::Key_F5);
    refreshAction->setShortcutContext(Qt::WidgetShortcut);
    historyList->addAction(refreshAction);
    parcelRefresh = new ParcelRefresh(tracking, this);

    connect(historyList, &ReportList::doubleClickedAnywhere, this, [this] { RequeryFromHistory(); });
    connect(historyList, &ReportList::rightClicked, this, [this] { ShowHistoryMenu(); });
    connect(deleteRecordAction, &QAction::triggered, this, [this] { DeleteHistoryRecord(); });
    connect(deleteAllAction, &QAction::triggered, this, [this] { DeleteAllHistory(); });
    connect(refreshAction, &QAction::triggered, this, [this] { RefreshAll(); });
    connect(parcelRefresh, &ParcelRefresh::checked, this, &HistoryPage::Checked);
    connect(parcelRefresh, &ParcelRefresh::finished, this, [this] {
        KeepChecks();
        ShowRefreshSummary(false);
    });
    keepTimer_.setSingleShot(true);
    keepTimer_.setInterval(kKeepEveryMs);
    connect(&keepTimer_, &QTimer::timeout, this, [this] { KeepChecks(LockWait::None); });
}

void HistoryPage::OpenHistory() {
    store_ = Store::Pending;
    Usable();
}

bool HistoryPage::Usable() {
    if (store_ != Store::Pending) return store_ == Store::Open;
    // The open numbers the records and reads their keys in one pass: the list takes those.
    auto keys = repository_.Open(QString::fromLatin1(kHistoryFileName));
    if (keys) {
        store_ = Store::Open;
        model_.Show(std::move(*keys));
        return true;
    }
    if (keys.Error().kind == HistoryError::Kind::Locked) return false;
    store_ = Store::Closed;
    dialogs_.MessageBox(QStringLiteral("打开数据库失败,将不能使用历史记录"), MessageKind::Error);
    return false;
}

void HistoryPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Usable();
}

std::optional<HistoryRecord> HistoryPage::ReadSelectedRecord() {
    const qint64 key = model_.KeyAt(historyList->SelectedRow());
    if (key == 0 || !repository_.IsOpen()) return std::nullopt;
    auto record = repository_.Read(key, LockWait::Action);
    if (record) return std::move(*record);
    if (record.Error().kind == HistoryError::Kind::WrongType)
        emit historyDamaged(QStringLiteral("历史记录文件已损坏：字段“%1”应为文本，程序无法继续运行。")
                                .arg(record.Error().field));
    return std::nullopt;
}

void HistoryPage::RequeryFromHistory() {
    ClearRefreshSummary();
    if (!Usable() || historyList->SelectedRow() == -1) return;
    // The record behind the row the user picked, read before the wait: whatever happens to the file
    // meanwhile, the query and the number shown afterwards are those of the record the user saw.
    const std::optional<HistoryRecord> record = ReadSelectedRecord();
    if (!record) {
        dialogs_.MessageBox(QStringLiteral("查询记录失败!"), MessageKind::Error);
        return;
    }
    emit requeryRequested(record->companyName, record->companyCode, record->number);
}

void HistoryPage::ShowHistoryMenu() {
    ClearRefreshSummary();
    if (historyList->SelectedRow() != -1) PopUpMenu(historyMenu);
}

void HistoryPage::DeleteHistoryRecord() {
    ClearRefreshSummary();
    if (!Usable() || historyList->SelectedRow() == -1) return;
    // The record is fixed before the question: exactly the one asked about goes, or none.
    const std::optional<HistoryRecord> record = ReadSelectedRecord();
    if (!record) {
        dialogs_.MessageBox(QStringLiteral("删除失败!"), MessageKind::Error);
        return;
    }
    const QString question =
        QStringLiteral("你确定删除单号为:") + ShownText(record->number) + QStringLiteral("的记录?");
    if (dialogs_.MessageBox(question, MessageKind::Question) == Answer::No) return;
    if (!repository_.Remove(*record)) {
        dialogs_.MessageBox(QStringLiteral("删除失败!"), MessageKind::Error);
        return;
    }
    model_.Refresh();
    dialogs_.MessageBox(QStringLiteral("删除成功!"), MessageKind::Info);
}

void HistoryPage::DeleteAllHistory() {
    ClearRefreshSummary();
    const bool usable = Usable();
    if (dialogs_.MessageBox(QStringLiteral("你确定删除所有记录?"), MessageKind::Question) == Answer::No)
        return;
    if (!usable || !repository_.Clear()) {
        dialogs_.MessageBox(QStringLiteral("全部删除失败!"), MessageKind::Error);
        return;
    }
    model_.Refresh();
    dialogs_.MessageBox(QStringLiteral("全部删除成功"), MessageKind::Info);
}

void HistoryPage::OfferToSave(const QString& companyName, const QString& companyCode, const QString& number) {
    ClearRefreshSummary();
    const bool usable = Usable();
    if (usable) {
        const auto held = repository_.Contains(number);
        if (held && *held) return;
    }

    if (dialogs_.MessageBox(QStringLiteral("是否保存该单号记录"), MessageKind::Question) == Answer::No)
        return;
    QString remark;
    if (!dialogs_.InputBox({}, QStringLiteral("请输入该单号的备注名称"), {}, remark)) return;
    const qsizetype remarkBytes = gbk::Length(remark);
    if (remarkBytes == 0) {
        dialogs_.MessageBox(QStringLiteral("请输入备注名称后再进行保存"), MessageKind::Error);
        return;
    }
    if (remarkBytes > kLongestRemark) {
        dialogs_.MessageBox(QStringLiteral("备注名称的长度不能超过1024"), MessageKind::Error);
        return;
    }

    HistoryRecord record;
    record.remark = remark;
    record.companyName = companyName;
    record.companyCode = companyCode;
    record.number = number;
    record.queryTime = FormatQueryTime(clock_());
    const QString saved = QStringLiteral("保存") + ShownText(companyName) + ShownText(number);
    HistoryResult<AddedRecord> added = HistoryError{};
    if (usable) added = repository_.Add(record);
    if (!added) {
        dialogs_.MessageBox(saved + QStringLiteral("失败!"), MessageKind::Error);
        return;
    }
    dialogs_.MessageBox(saved + QStringLiteral("成功!"), MessageKind::Info);
    model_.ShowAdded(*added);
}

void HistoryPage::RefreshAll() {
    if (parcelRefresh->Running()) {
        parcelRefresh->Stop();
        KeepChecks();
        ShowRefreshSummary(true);
        return;
    }
    ClearRefreshSummary();
    const bool usable = Usable();
    HistoryResult<QList<ParcelKey>> due = QList<ParcelKey>{};
    if (usable) due = repository_.DueForCheck(SettledStates(), checkClock_() - kRecheckSeconds);
    if ((!usable && store_ == Store::Pending) || !due) {
        hintLabel->setText(QStringLiteral("刷新失败：历史记录文件暂时无法读取"));
        summaryShown_ = true;
        return;
    }
    // A number no query may ask about (one another program stored) is left as it is.
    due->removeIf([](const ParcelKey& parcel) { return !TrackingNumberProblem(parcel.number).isEmpty(); });
    if (due->isEmpty()) {
        hintLabel->setText(QStringLiteral("无需刷新：各单号已签收或在30分钟内查询过"));
        summaryShown_ = true;
        return;
    }
    count_ = {};
    parcelRefresh->Start(std::move(*due));
    hintLabel->setText(QStringLiteral("正在刷新 0/%1…").arg(parcelRefresh->Total()));
}

void HistoryPage::StopRefresh() {
    parcelRefresh->Stop();
    KeepChecks();
}

void HistoryPage::Checked(const ParcelKey& parcel, const TrackingResult& result) {
    // A failure's reason is in the log already; the parcel keeps the state it had.
    if (result.Found()) {
        const TrackingStep& latest = result.steps.constLast();
        checks_.append({parcel, {result.state, latest.time, latest.description, checkClock_()}});
        if (!keepTimer_.isActive()) keepTimer_.start();
        if (result.state == QStringLiteral("已签收")) ++count_.delivered;
    } else {
        ++count_.failed;
    }
    hintLabel->setText(
        QStringLiteral("正在刷新 %1/%2…").arg(parcelRefresh->Answered()).arg(parcelRefresh->Total()));
}

void HistoryPage::KeepChecks(LockWait wait) {
    keepTimer_.stop();
    if (checks_.isEmpty() || !repository_.IsOpen()) {
        checks_.clear();
        return;
    }
    // When the file cannot take them, the repository keeps them for this run: they are shown all the
    // same. Under another program's lock they wait for the next batch, or the refresh's end.
    if (const auto kept = repository_.KeepStates(checks_, wait); !kept) {
        if (wait == LockWait::None && kept.Error().kind == HistoryError::Kind::Locked) return;
        count_.unkept = true;
    }
    QList<ParcelKey> parcels;
    parcels.reserve(checks_.size());
    for (const ParcelCheck& check : std::as_const(checks_)) parcels.append(check.parcel);
    checks_.clear();
    model_.StatesChanged(parcels);
}

void HistoryPage::KeepState(const QString& companyCode, const QString& number, const QString& state,
                            const TrackingStep& latest) {
    if (!repository_.IsOpen()) return;
    const ParcelKey parcel{companyCode, number};
    repository_.KeepState(parcel, {state, latest.time, latest.description, checkClock_()});
    model_.StatesChanged({parcel});
}

void HistoryPage::ShowRefreshSummary(bool stopped) {
    QString text = stopped ? QStringLiteral("刷新已停止（%1/%2）：")
                                 .arg(parcelRefresh->Answered())
                                 .arg(parcelRefresh->Total())
                           : QStringLiteral("刷新完成：");
    text += QStringLiteral("%1 件已签收，%2 件失败").arg(count_.delivered).arg(count_.failed);
    if (count_.unkept && !unkeptSaid_) {
        text += QStringLiteral("；状态未能保存");
        unkeptSaid_ = true;
    }
    hintLabel->setText(text);
    summaryShown_ = true;
}

void HistoryPage::ClearRefreshSummary() {
    if (!summaryShown_ || parcelRefresh->Running()) return;
    hintLabel->setText(QString::fromUtf8(kHint));
    summaryShown_ = false;
}

}  // namespace yjx
