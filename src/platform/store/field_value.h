// What a field of a record file holds, as the program sees it.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "platform/text/text.h"

namespace yjx {

// An empty value is a NULL in the file, or an omitted value when adding. Texts are GBK. A blob is
// kept apart because no field of the program may hold one.
struct Blob {
    bool operator==(const Blob&) const = default;
};
using Value = std::variant<std::monostate, std::int64_t, double, Text, Blob>;

enum class FieldType { Text, Byte, Int16, Int32, Int64, Float, Double, Numeric, Other };

struct FieldDef {
    std::string name;  // as spelled in the file (UTF-8)
    FieldType type;
    bool isRowKey = false;  // the file's row key under this name: writing it would move the record
};

inline bool IsNumeric(FieldType type) {
    return type != FieldType::Text && type != FieldType::Other;
}

}  // namespace yjx
