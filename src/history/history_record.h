// History.dat: one table `records` whose columns are the fields of a kept query, in this order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/store/record_database.h"

namespace yjx {

inline constexpr const char* kHistoryFileName = "History.dat";
// Far beyond any real remark, in GBK bytes; a longer one is refused rather than cut.
inline constexpr std::size_t kLongestRemark = 1024;

// The fields' names in the file, for every read and write by name.
namespace field {
inline constexpr std::string_view id = "id";
inline constexpr std::string_view 备注名称 = "备注名称";
inline constexpr std::string_view 公司名称 = "公司名称";
inline constexpr std::string_view 公司代码 = "公司代码";
inline constexpr std::string_view 快递单号 = "快递单号";
inline constexpr std::string_view 查询时间 = "查询时间";
}  // namespace field

// One kept query. The id is the record's place in the file, given by the renumbering after a save.
struct HistoryRecord {
    double id = 0;
    Text 备注名称;
    Text 公司名称;
    Text 公司代码;
    Text 快递单号;
    Text 查询时间;
};

inline std::vector<FieldDef> HistoryFields() {
    return {{std::string(field::id), FieldType::Numeric},    {std::string(field::备注名称), FieldType::Text},
            {std::string(field::公司名称), FieldType::Text}, {std::string(field::公司代码), FieldType::Text},
            {std::string(field::快递单号), FieldType::Text}, {std::string(field::查询时间), FieldType::Text}};
}

// Never replaces an existing file.
inline bool CreateHistoryFile(const std::string& path) {
    return RecordDatabase::CreateFile(path, HistoryFields());
}

}  // namespace yjx
