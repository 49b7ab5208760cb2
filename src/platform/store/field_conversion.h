// Between the program's values and SQLite's: declared types, numeric narrowing, GBK and UTF-8.
#pragma once

#include <string>

#include "platform/store/field_value.h"

struct sqlite3_stmt;

namespace yjx {

// The field type a declared column type stands for; one declared without a type is Other.
FieldType TypeFromDeclared(const std::string& declared);
const char* DeclaredFromType(FieldType type);

// The value a field of `type` stores for `value`, texts still GBK; false when the kinds don't fit
// (a text into a numeric field, a number into a text field, anything into a blob field).
bool Converted(FieldType type, const Value& value, Value& out);

// What the file holds after storing a converted value (texts UTF-8), so that cached cells compare
// equal to a re-read.
Value Stored(FieldType type, Value converted);

// A stored value as the program reads it: texts back to GBK.
Value ForProgram(const Value& stored);

int Bind(sqlite3_stmt* statement, int index, const Value& stored);
// Texts come back as stored (UTF-8); they are converted only when the program reads them.
Value Column(sqlite3_stmt* statement, int column);

}  // namespace yjx
