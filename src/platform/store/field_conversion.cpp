#include "platform/store/field_conversion.h"

#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <limits>

#include "platform/text/codec.h"

namespace yjx {
namespace {

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool Contains(const std::string& s, const char* part) {
    return s.find(part) != std::string::npos;
}

std::int64_t Truncated(double d) {
    if (std::isnan(d)) return 0;
    if (d <= static_cast<double>(std::numeric_limits<std::int64_t>::min()))
        return std::numeric_limits<std::int64_t>::min();
    if (d >= static_cast<double>(std::numeric_limits<std::int64_t>::max()))
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(d);
}

}  // namespace

FieldType TypeFromDeclared(const std::string& declared) {
    const std::string t = Upper(declared);
    if (Contains(t, "CHAR") || Contains(t, "CLOB") || Contains(t, "TEXT")) return FieldType::Text;
    if (Contains(t, "BYTE") || Contains(t, "TINYINT")) return FieldType::Byte;
    if (Contains(t, "SMALLINT") || Contains(t, "INT16")) return FieldType::Int16;
    if (Contains(t, "BIGINT") || Contains(t, "INT64") || Contains(t, "INTEGER")) return FieldType::Int64;
    if (Contains(t, "INT")) return FieldType::Int32;
    if (Contains(t, "FLOAT")) return FieldType::Float;
    if (Contains(t, "REAL") || Contains(t, "DOUB")) return FieldType::Double;
    if (Contains(t, "NUMERIC") || Contains(t, "DECIMAL") || Contains(t, "NUMBER")) return FieldType::Numeric;
    return FieldType::Other;
}

const char* DeclaredFromType(FieldType type) {
    switch (type) {
        case FieldType::Text:
            return "TEXT";
        case FieldType::Byte:
            return "TINYINT";
        case FieldType::Int16:
            return "SMALLINT";
        case FieldType::Int32:
            return "INT";
        case FieldType::Int64:
            return "BIGINT";
        case FieldType::Float:
            return "FLOAT";
        case FieldType::Double:
            return "DOUBLE";
        case FieldType::Numeric:
            return "NUMERIC";
        case FieldType::Other:
            break;
    }
    return "BLOB";
}

bool Converted(FieldType type, const Value& value, Value& out) {
    if (std::holds_alternative<Blob>(value) || type == FieldType::Other) return false;
    if (std::holds_alternative<std::monostate>(value)) {
        out = type == FieldType::Text ? Value(Text()) : Value(std::int64_t{0});
        return true;
    }
    const bool isText = std::holds_alternative<Text>(value);
    if ((type == FieldType::Text) != isText) return false;
    if (isText) {
        out = value;
        return true;
    }
    const bool isInt = std::holds_alternative<std::int64_t>(value);
    const double d = isInt ? static_cast<double>(std::get<std::int64_t>(value)) : std::get<double>(value);
    const std::int64_t i = isInt ? std::get<std::int64_t>(value) : Truncated(d);
    switch (type) {
        case FieldType::Byte:
            out = std::int64_t{static_cast<std::uint8_t>(i)};
            break;
        case FieldType::Int16:
            out = std::int64_t{static_cast<std::int16_t>(i)};
            break;
        case FieldType::Int32:
            out = std::int64_t{static_cast<std::int32_t>(i)};
            break;
        case FieldType::Int64:
            out = i;
            break;
        case FieldType::Float:
            out = static_cast<double>(static_cast<float>(d));
            break;
        case FieldType::Double:
            out = d;
            break;
        default:  // numeric keeps whole numbers whole
            out = value;
            break;
    }
    return true;
}

Value Stored(FieldType type, Value converted) {
    if (auto* text = std::get_if<Text>(&converted)) return GbkToUtf8(*text);
    // NUMERIC affinity keeps a whole real as an integer.
    if (auto* d = std::get_if<double>(&converted);
        d && type == FieldType::Numeric && std::floor(*d) == *d && std::abs(*d) < 9.2e18)
        return static_cast<std::int64_t>(*d);
    return converted;
}

Value ForProgram(const Value& stored) {
    if (const auto* text = std::get_if<Text>(&stored)) return Utf8ToGbk(*text);
    return stored;
}

int Bind(sqlite3_stmt* statement, int index, const Value& stored) {
    if (auto* i = std::get_if<std::int64_t>(&stored)) return sqlite3_bind_int64(statement, index, *i);
    if (auto* d = std::get_if<double>(&stored)) return sqlite3_bind_double(statement, index, *d);
    if (auto* t = std::get_if<Text>(&stored))
        return sqlite3_bind_text(statement, index, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
    return sqlite3_bind_null(statement, index);
}

Value Column(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            return std::int64_t{sqlite3_column_int64(statement, column)};
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement, column);
        case SQLITE_TEXT:
            return Text(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                        static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
        case SQLITE_BLOB:
            return Blob{};
        default:
            return std::monostate{};
    }
}

}  // namespace yjx
