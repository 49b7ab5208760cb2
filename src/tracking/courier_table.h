// The 62 courier companies the program knows: a display name and the service's code for each.
#pragma once

#include <QByteArrayView>
#include <QStringList>

namespace yjx {

// Table row r (counted from 1, as the company selector's item values count) is element r - 1 of
// both lists.
struct CourierTable {
    QStringList names;
    QStringList codes;

    // The code of table row r; empty outside the table.
    QString Code(int row) const { return row >= 1 && row <= codes.size() ? codes[row - 1] : QString(); }
};

// The table as stored: GBK lines "name----code" joined by CR LF.
QByteArrayView StoredCourierTable();

// Appends every row of `stored` to the table; true when both lists end with the same size. A line
// without "----" stops the build with false, so that a broken table never reaches the selector.
bool BuildCourierTable(CourierTable& table, QByteArrayView stored = StoredCourierTable());

}  // namespace yjx
