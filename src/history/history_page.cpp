#include "history/history_page.h"

#include "platform/text/codec.h"
#include "platform/ui/controls.h"
#include "platform/ui/widget_setup.h"

namespace yjx {
HistoryPage::HistoryPage(TabControl& tabs, Dialogs& dialogs, HistoryStore& store, QueryPage& queryPage)
    : tabs_(tabs), dialogs_(dialogs), store_(store), queryPage_(queryPage) {
    setObjectName(QStringLiteral("历史记录页"));
    tabs.addTab(this, QStringLiteral("历史记录"));
    超级列表框2 = NamedOnPage(
        new ReportList(
            {{"id", 50}, {"备注名称", 100}, {"快递单号", 120}, {"快递公司", 100}, {"查询时间", 120}}, this),
        "超级列表框2", tabs, QRect(11, 30, 384, 226));
    BlackOnWhite(超级列表框2);
    超级列表框2->setAccessibleName(
        QStringLiteral("历史记录"));  // named by its page, as screen readers announce it
    HideSelectionWithoutFocus(超级列表框2);
    透明标签3 = MakeLabel("透明标签3", "双击记录可进行查询,右击弹出菜单", this, QRect());
    tabs.PlaceOnPage(透明标签3, QRect(11, 256, 384, 24));
    透明标签3->setFocusPolicy(Qt::NoFocus);

    菜单 = new QMenu(QStringLiteral("菜单"), this);
    菜单->setObjectName(QStringLiteral("菜单"));
    删除该记录 = 菜单->addAction(QStringLiteral("删除该记录"));
    删除该记录->setObjectName(QStringLiteral("删除该记录"));
    全部删除 = 菜单->addAction(QStringLiteral("全部删除"));
    全部删除->setObjectName(QStringLiteral("全部删除"));

    connect(超级列表框2, &ReportList::doubleClickedAnywhere, this, [this] { RequeryFromHistory(); });
    connect(超级列表框2, &ReportList::rightClicked, this, [this] { ShowHistoryMenu(); });
    connect(删除该记录, &QAction::triggered, this, [this] { DeleteHistoryRecord(); });
    connect(全部删除, &QAction::triggered, this, [this] { DeleteAllHistory(); });
    store_.ShowIn(*超级列表框2);
}

bool HistoryPage::ReadSelectedRecord(HistoryRecord& record) {
    RecordDatabase& database = store_.Database();
    database.TakeReadFailure();
    const std::int64_t key = store_.KeyOfRow(超级列表框2->SelectedRow());
    if (key == 0 || !database.GoToKey(key)) return false;
    record.公司名称 = database.ReadText(field::公司名称);
    record.公司代码 = database.ReadText(field::公司代码);
    record.快递单号 = database.ReadText(field::快递单号);
    return !database.TakeReadFailure();
}

void HistoryPage::RequeryFromHistory() {
    if (超级列表框2->SelectedRow() == -1) return;
    // The record behind the row the user picked, read before the wait: whatever happens to the file
    // meanwhile, the query and the number shown afterwards are those of the record the user saw.
    HistoryRecord record;
    if (!ReadSelectedRecord(record)) {
        dialogs_.MessageBox(Gbk("查询记录失败!"), MessageKind::Error);
        return;
    }
    TrackingResult result = queryPage_.Tracking().TrackingQuery(record.公司代码, record.快递单号);
    if (result.outcome == TrackingResult::Outcome::Cancelled) return;
    if (!result.Found()) {
        dialogs_.MessageBox(QueryFailureMessage(result), MessageKind::Error);
        return;
    }
    queryPage_.ShowTrackingResult(std::move(result));
    SetEditText(queryPage_.快递单号, record.公司名称 + "    " + record.快递单号);
    tabs_.setCurrentWidget(&queryPage_);
}

void HistoryPage::ShowHistoryMenu() {
    if (超级列表框2->SelectedRow() != -1) PopUpMenu(菜单);
}

void HistoryPage::DeleteHistoryRecord() {
    if (超级列表框2->SelectedRow() == -1) return;
    // The record is fixed before the question: exactly the one asked about goes, or none.
    const std::int64_t key = store_.KeyOfRow(超级列表框2->SelectedRow());
    HistoryRecord record;
    if (!ReadSelectedRecord(record)) {
        dialogs_.MessageBox(Gbk("删除失败!"), MessageKind::Error);
        return;
    }
    const Text question = Gbk("你确定删除单号为:") + record.快递单号 + Gbk("的记录?");
    if (dialogs_.MessageBox(question, MessageKind::Question) == Answer::No) return;
    if (!store_.Database().Delete(key, field::快递单号, record.快递单号)) {
        dialogs_.MessageBox(Gbk("删除失败!"), MessageKind::Error);
        return;
    }
    // The refresh lists the store without the record, which removes its row.
    store_.RefreshHistory();
    dialogs_.MessageBox(Gbk("删除成功!"), MessageKind::Info);
}

void HistoryPage::DeleteAllHistory() {
    if (dialogs_.MessageBox(Gbk("你确定删除所有记录?"), MessageKind::Question) == Answer::No) return;
    if (!store_.Database().Clear()) {
        dialogs_.MessageBox(Gbk("全部删除失败!"), MessageKind::Error);
        return;
    }
    store_.RefreshHistory();
    dialogs_.MessageBox(Gbk("全部删除成功"), MessageKind::Info);
}

}  // namespace yjx
