#include <charconv>
#include <cmath>

#include "app/main_window.h"
#include "history/history_schema.h"
#include "platform/codec.h"

namespace yjx {

Text IdText(const Value& id) {
    // Any other kind shows as its text; a blob or an empty value as nothing.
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
    // Record i gets the id i, all in one transaction; records already numbered right cost no write.
    database_.NumberRecords("id");
}

// The history list reads a row's cells from the store when the row comes into view, so a history
// of any length is listed at once and costs no memory of its own.
Text MainWindow::HistoryCell(std::int64_t record, int column) {
    static constexpr const char* kFields[] = {"id", "备注名称", "快递单号", "公司名称", "查询时间"};
    return IdText(database_.ReadRecord(record, kFields[column]));
}

void MainWindow::RefreshHistory() {
    RenumberIds();
    超级列表框2->DeleteAllRows();
    const std::int64_t count = database_.RecordCount();
    超级列表框2->ShowRows(static_cast<int>(count),
                          [this](int row, int column) { return HistoryCell(row + 1, column); });
    // Left on the last record, whose text fields must hold text like every record's.
    database_.GoTo(count);
    if (count > 0) {
        for (const char* field : {"备注名称", "快递单号", "公司名称", "查询时间"}) database_.ReadText(field);
    }
}

}  // namespace yjx
