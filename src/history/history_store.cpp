#include "history/history_store.h"

#include <charconv>
#include <cmath>

#include "platform/text/codec.h"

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

HistoryStore::HistoryStore(Dialogs& dialogs) : dialogs_(dialogs) {}

void HistoryStore::OpenHistoryStore() {
    // A file whose records cannot all be read is refused like one that is no history at all: what
    // was saved into it could never be shown again. It is left exactly as it is.
    const bool readable = database_.Open(kHistoryFileName, HistoryFields()) &&
                          (database_.NumberRecords(field::id) || !database_.Damaged());
    if (!readable) {
        if (database_.IsOpen()) database_.Close();
        dialogs_.MessageBox(Gbk("打开数据库失败,将不能使用历史记录"), MessageKind::Error);
        return;
    }
    RefreshHistory();
    // Every found query asks whether its number is saved, so the number field gets an index. A file
    // written before that has none: it is built beside the running program, once, rather than
    // holding up the first start (a second or two for a long history) or the first save. A
    // read-only or busy file goes without until the next start.
    database_.AddIndexInBackground(field::快递单号);
}

void HistoryStore::RenumberIds() {
    if (!database_.MakeCurrent(database_.CurrentName())) {
        dialogs_.MessageBox(Gbk("置当前库失败!"), MessageKind::Error);
        return;
    }
    // Record i gets the id i, all in one transaction; records already numbered right cost no write.
    database_.NumberRecords(field::id);
}

// The history list reads a row's cells from the store when the row comes into view, so a history
// of any length is listed at once and costs no memory of its own.
Text HistoryStore::HistoryCell(int row, int column) {
    static constexpr std::string_view kColumns[] = {field::id, field::备注名称, field::快递单号,
                                                    field::公司名称, field::查询时间};
    // A cell shows the start of a long text; reading all of a huge one would stall every repaint.
    constexpr int kShownChars = 1024;
    return IdText(database_.ReadShown(KeyOfRow(row), kColumns[column], kShownChars));
}

std::int64_t HistoryStore::KeyOfRow(int row) {
    if (row < 0 || row >= rows_) return 0;
    if (const auto it = shownKeys_.find(row); it != shownKeys_.end()) return it->second;
    const std::int64_t key = database_.KeyOf(row + 1);
    if (key != 0) shownKeys_.emplace(row, key);
    return key;
}

void HistoryStore::RefreshHistory() {
    RenumberIds();
    list_->DeleteAllRows();
    shownKeys_.clear();
    const std::int64_t count = database_.RecordCount();
    rows_ = static_cast<int>(count);
    list_->ShowRows(static_cast<int>(count), [this](int row, int column) -> std::string_view {
        shownCell_ = HistoryCell(row, column);
        return shownCell_;
    });
    // Left on the last record, whose text fields must hold text like every record's.
    database_.GoTo(count);
    if (count > 0) {
        for (const std::string_view name :
             {field::备注名称, field::快递单号, field::公司名称, field::查询时间})
            database_.RequireText(count, name);
    }
}

void HistoryStore::OfferToSaveQuery(const QueriedParcel& parcel) {
    if (database_.Holds(field::快递单号, parcel.trackingNumber)) return;

    if (dialogs_.MessageBox(Gbk("是否保存该单号记录"), MessageKind::Question) == Answer::No) return;
    Text remark;
    if (!dialogs_.InputBox({}, Gbk("请输入该单号的备注名称"), {}, remark)) return;
    if (TextLength(remark) == 0) {
        dialogs_.MessageBox(Gbk("请输入备注名称后再进行保存"), MessageKind::Error);
        return;
    }
    if (TextLength(remark) > kLongestRemark) {
        dialogs_.MessageBox(Gbk("备注名称的长度不能超过1024"), MessageKind::Error);
        return;
    }

    const HistoryRecord record{
        0, remark, parcel.companyName, parcel.companyCode, parcel.trackingNumber, FormatQueryTime(clock_())};
    const Text saved = Gbk("保存") + record.公司名称 + record.快递单号;
    // The id stays zero until the refresh numbers the new record. By name: the file's columns may
    // stand in any order, with others of its own among them.
    if (database_.AddByName({{field::id, Value{}},
                             {field::备注名称, record.备注名称},
                             {field::公司名称, record.公司名称},
                             {field::公司代码, record.公司代码},
                             {field::快递单号, record.快递单号},
                             {field::查询时间, record.查询时间}})) {
        dialogs_.MessageBox(saved + Gbk("成功!"), MessageKind::Info);
        RefreshHistory();
    } else {
        dialogs_.MessageBox(saved + Gbk("失败!"), MessageKind::Error);
    }
}

}  // namespace yjx
