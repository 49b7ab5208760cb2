/*
 * After a successful query, keeps the tracking number in the history database unless a record
 * already holds it. The user must confirm and give a remark that is not empty. The new record
 * takes the chosen courier and the clock's time, and then the list is refreshed.
 */
#include "app/main_window.h"
#include "history/query_time.h"
#include "platform/codec.h"
#include "platform/controls.h"

namespace yjx {

void MainWindow::OfferToSaveQuery(int selectedEntry, const Text& queriedNumber) {
    // The search starts at the first record so that a copy of the number anywhere in the history
    // is found.
    database_.GoTo(1);
    if (database_.Find([&] { return CompareText(database_.ReadText("快递单号"), queriedNumber) == 0; }))
        return;

    if (dialogs_.MessageBox(Gbk("是否保存该单号记录"), kQuestionFlags) == kAnswerNo) return;
    Text remark;
    // Cancelling leaves without saving; an empty confirmed remark is refused just below.
    if (!dialogs_.InputBox({}, Gbk("请输入该单号的备注名称"), {}, remark, kInputAnyText)) return;
    if (TextLength(remark) == 0) {
        dialogs_.MessageBox(Gbk("请输入备注名称后再进行保存"), kErrorFlags);
        return;
    }

    const Text companyName = ItemText(组合框1, selectedEntry);
    const Text companyCode = CourierCode(ItemValue(组合框1, selectedEntry));
    const Text& trackingNumber = queriedNumber;
    const Text queryTime = FormatQueryTime(clock_());
    // The id stays zero until the refresh numbers the new record.
    if (database_.Add({Value{}, remark, companyName, companyCode, trackingNumber, queryTime})) {
        dialogs_.MessageBox(Gbk("保存") + companyName + trackingNumber + Gbk("成功!"), kInfoFlags);
        RefreshHistory();
    } else {
        dialogs_.MessageBox(Gbk("保存") + companyName + trackingNumber + Gbk("失败!"), kErrorFlags);
    }
}

}  // namespace yjx
