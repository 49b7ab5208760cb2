// The 62 courier companies the program knows: a display name and the service's code for each.
#pragma once

#include <string_view>

#include "platform/text.h"

namespace yjx {

// Row i of the table is member i of both arrays.
struct CourierTable {
    TextArray names;
    TextArray codes;
};

// The table as stored: GBK lines "name----code" joined by CR LF.
std::string_view StoredCourierTable();

// Appends every row of `stored` to the arrays; true when both end with the same size. A line
// without "----" stops the build with false, so that a broken table never reaches the selector.
bool BuildCourierTable(TextArray& names, TextArray& codes, std::string_view stored = StoredCourierTable());

}  // namespace yjx
