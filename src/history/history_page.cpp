#include <cmath>

#include "app/main_window.h"
#include "platform/codec.h"
#include "platform/controls.h"

namespace yjx {
namespace {

// A list row stands for the record whose id, as a real number, is its row number.
bool SameNumber(double id, std::int64_t rowNumber) {
    return std::abs(id - static_cast<double>(rowNumber)) <= 1e-7;
}

}  // namespace

std::int64_t LeadingInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative || (i < text.size() && text[i] == '+')) ++i;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value > (INT64_MAX - 9) / 10) break;  // longer numbers stop growing rather than overflow
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

std::int64_t MainWindow::SelectedRowNumber() const {
    return LeadingInteger(超级列表框2->CellText(超级列表框2->SelectedRow(), 0));
}

void MainWindow::RequeryFromHistory() {
    if (超级列表框2->SelectedRow() == -1) return;
    const std::int64_t rowNumber = SelectedRowNumber();
    database_.GoTo(1);
    if (!database_.Find([&] { return SameNumber(database_.ReadNumber(1), rowNumber); })) {
        dialogs_.MessageBox(Gbk("查询记录失败!"), kErrorFlags);
        return;
    }
    TextArray times;
    TextArray descriptions;
    const bool found = tracking_.TrackingQuery(database_.ReadText("公司代码"), database_.ReadText("快递单号"),
                                               times, descriptions);
    if (closed_) return;
    if (!found) {
        dialogs_.MessageBox(Gbk("查询失败,请重试!"), kErrorFlags);
        return;
    }
    ShowTrackingResult(times, descriptions);
    // Whatever record the cursor is on now: other handlers may have run while the query waited.
    SetEditText(快递单号, database_.ReadText("公司名称") + "    " + database_.ReadText("快递单号"));
    选择夹1->setCurrentIndex(0);
}

void MainWindow::ShowHistoryMenu() {
    if (超级列表框2->SelectedRow() != -1) PopUpMenu(菜单);
}

void MainWindow::DeleteHistoryRecord() {
    const int row = 超级列表框2->SelectedRow();
    if (row == -1) return;
    const Text question = Gbk("你确定删除单号为:") + 超级列表框2->CellText(row, 2) + Gbk("的记录?");
    if (dialogs_.MessageBox(question, kQuestionFlags) == kAnswerNo) return;
    const std::int64_t rowNumber = SelectedRowNumber();
    if (!database_.Delete([&] { return SameNumber(database_.ReadNumber("id"), rowNumber); })) {
        dialogs_.MessageBox(Gbk("删除失败!"), kErrorFlags);
        return;
    }
    if (!database_.Purge()) {
        dialogs_.MessageBox(Gbk("删除失败!"), kErrorFlags);
        return;
    }
    超级列表框2->DeleteRow(row);
    RefreshHistory();
    dialogs_.MessageBox(Gbk("删除成功!"), kInfoFlags);
}

void MainWindow::DeleteAllHistory() {
    if (dialogs_.MessageBox(Gbk("你确定删除所有记录?"), kQuestionFlags) == kAnswerNo) return;
    if (!database_.Clear()) {
        dialogs_.MessageBox(Gbk("全部删除失败!"), kErrorFlags);
        return;
    }
    RefreshHistory();
    dialogs_.MessageBox(Gbk("全部删除成功"), kInfoFlags);
}

}  // namespace yjx
