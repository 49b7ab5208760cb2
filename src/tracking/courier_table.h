// The 62 courier companies the program knows: a display name and the service's code for each.
#pragma once

#include <string_view>

#include "platform/text/text.h"

namespace yjx {

// Table row r (counted from 1, as the company selector's item values count) is element r - 1 of
// both arrays.
struct CourierTable {
    TextArray names;
    TextArray codes;

    // The code of table row r; empty outside the table.
    Text Code(int row) const {
        return row >= 1 && row <= static_cast<int>(codes.size()) ? codes[static_cast<std::size_t>(row - 1)]
                                                                 : Text();
    }
};

// The table as stored: GBK lines "name----code" joined by CR LF.
std::string_view StoredCourierTable();

// Appends every row of `stored` to the arrays; true when both end with the same size. A line
// without "----" stops the build with false, so that a broken table never reaches the selector.
bool BuildCourierTable(TextArray& names, TextArray& codes, std::string_view stored = StoredCourierTable());

}  // namespace yjx
