// The 62 courier companies the program knows, compiled in: nothing is read or parsed at start-up,
// so there is no failing path.
#pragma once

#include <QStringView>
#include <span>

namespace yjx {

struct Courier {
    QStringView name;  // as the company selector shows it and History.dat keeps it
    QStringView code;  // the classic service's "com", kept in History.dat as 公司代码
    // 快递100's code for the courier; empty where 快递100 does not carry it.
    QStringView kuaidi100Code;
};

// In table order: the selector lists it last row first.
std::span<const Courier> CourierTable();

}  // namespace yjx
