#include <algorithm>

#include "app/main_window.h"
#include "platform/codec.h"
#include "platform/controls.h"

namespace yjx {

void MainWindow::On按钮1Clicked() {
    TextArray times;
    TextArray descriptions;
    if (组合框1->currentIndex() == -1) {
        dialogs_.MessageBox(Gbk("请选择快递后再进行查询"), kErrorFlags);
        return;
    }
    if (TextLength(EditText(快递单号)) <= 5) {
        dialogs_.MessageBox(Gbk("快递单号的长度必须大于5"), kErrorFlags);
        快递单号->setFocus();
        return;
    }
    const int selectedEntry = 组合框1->currentIndex();
    const Text companyCode = CourierCode(ItemValue(组合框1, selectedEntry));
    const Text trackingNumber = EditText(快递单号);
    const bool found = tracking_.TrackingQuery(companyCode, trackingNumber, times, descriptions);
    if (closed_) return;
    if (!found) {
        dialogs_.MessageBox(Gbk("查询失败,请重试!"), kErrorFlags);
        return;
    }
    ShowTrackingResult(times, descriptions);
    OfferToSaveQuery(selectedEntry, trackingNumber);
}

void MainWindow::ShowTrackingResult(const TextArray& times, const TextArray& descriptions) {
    ReportList::Batch batch(*超级列表框1);
    超级列表框1->DeleteAllRows();
    const std::size_t steps = std::min(times.size(), descriptions.size());
    for (std::size_t i = 1; i <= steps; ++i) {
        const int row = 超级列表框1->AppendRow();
        超级列表框1->SetCellText(row, 0, times[i - 1]);
        超级列表框1->SetCellText(row, 1, descriptions[i - 1]);
        超级列表框1->EnsureVisible(row);
    }
}

}  // namespace yjx
