// History.dat: one table `records` whose columns are the fields of a kept query, in this order.
#pragma once

#include <string>
#include <vector>

#include "platform/record_database.h"

namespace yjx {

inline constexpr const char* kHistoryFileName = "History.dat";

inline std::vector<FieldDef> HistoryFields() {
    return {{"id", FieldType::Numeric},    {"备注名称", FieldType::Text}, {"公司名称", FieldType::Text},
            {"公司代码", FieldType::Text}, {"快递单号", FieldType::Text}, {"查询时间", FieldType::Text}};
}

// Never replaces an existing file.
inline bool CreateHistoryFile(const std::string& path) {
    return RecordDatabase::CreateFile(path, HistoryFields());
}

// A field's value as the history list shows it: whole numbers as plain decimal digits.
Text IdText(const Value& id);

}  // namespace yjx
