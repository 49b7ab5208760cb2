#include "tracking/courier_table.h"

#include "courier_table_data.h"

namespace yjx {

std::string_view StoredCourierTable() {
    return {kCourierTableText, sizeof kCourierTableText};
}

bool BuildCourierTable(TextArray& names, TextArray& codes, std::string_view stored) {
    for (const Text& line : Split(stored, "\r\n")) {
        // With the limit, a second "----" and whatever follows it are dropped, not glued to the code.
        TextArray parts = Split(line, "----", 2);
        if (parts.size() < 2) return false;
        names.push_back(std::move(parts[0]));
        codes.push_back(std::move(parts[1]));
    }
    return names.size() == codes.size();
}

}  // namespace yjx
