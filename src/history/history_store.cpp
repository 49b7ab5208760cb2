#include <charconv>
#include <cmath>

#include "app/main_window.h"
#include "history/history_schema.h"
#include "platform/codec.h"

namespace yjx {

Text IdText(const Value& id) {
    if (const auto* i = std::get_if<std::int64_t>(&id)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&id)) {
        if (std::isfinite(*d) && std::floor(*d) == *d && std::abs(*d) < 9.2e18)
            return std::to_string(static_cast<std::int64_t>(*d));
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, *d).ptr;
        return Text(buffer, end);
    }
    if (const auto* text = std::get_if<Text>(&id)) return *text;
    return {};
}

void MainWindow::OpenHistoryStore() {
    if (!database_.Open(kHistoryFileName)) {
        dialogs_.MessageBox(Gbk("打开数据库失败,将不能使用历史记录"), kErrorFlags);
        return;
    }
    RefreshHistory();
}

void MainWindow::RenumberIds() {
    if (!database_.MakeCurrent(database_.CurrentName())) {
        dialogs_.MessageBox(Gbk("置当前库失败!"), kErrorFlags);
        return;
    }
    // One transaction for the lot; records already numbered right cost no write at all.
    RecordDatabase::Batch batch(database_);
    const std::int64_t count = database_.RecordCount();
    for (std::int64_t i = 1; i <= count; ++i) {
        database_.GoTo(i);
        database_.Write("id", i);
    }
}

void MainWindow::RefreshHistory() {
    RenumberIds();
    ReportList::Batch batch(*超级列表框2);
    超级列表框2->DeleteAllRows();
    const std::int64_t count = database_.RecordCount();
    for (std::int64_t i = 1; i <= count; ++i) {
        database_.GoTo(i);
        const int row = 超级列表框2->AppendRow();
        超级列表框2->SetCellText(row, 0, IdText(database_.Read("id")));
        超级列表框2->SetCellText(row, 1, database_.ReadText("备注名称"));
        超级列表框2->SetCellText(row, 2, database_.ReadText("快递单号"));
        超级列表框2->SetCellText(row, 3, database_.ReadText("公司名称"));
        超级列表框2->SetCellText(row, 4, database_.ReadText("查询时间"));
    }
}

}  // namespace yjx
