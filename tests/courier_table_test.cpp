// The compiled-in courier table against the facts the rest of the program and History.dat rely on.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QStringList>
#include <set>

#include "platform/text/gbk.h"
#include "support/qt_print.h"
#include "tracking/courier_table.h"

namespace yjx {
namespace {

using namespace Qt::StringLiterals;

TEST(CourierTable, HoldsSixtyTwoCouriersWithDistinctNamesAndCodes) {
    const auto table = CourierTable();
    ASSERT_EQ(table.size(), 62u);
    std::set<QString> names, codes, kuaidi100Codes;
    for (const Courier& courier : table) {
        SCOPED_TRACE(courier.name.toString().toStdString());
        // The selector and History.dat have always held names of 3 to 15 GBK bytes.
        EXPECT_GE(gbk::Length(courier.name.toString()), 3);
        EXPECT_LE(gbk::Length(courier.name.toString()), 15);
        EXPECT_GE(courier.code.size(), 3);
        EXPECT_LE(courier.code.size(), 11);
        for (const QChar c : courier.code) EXPECT_TRUE(c >= u'a' && c <= u'z');
        for (const QChar c : courier.kuaidi100Code) EXPECT_TRUE((c >= u'a' && c <= u'z') || c.isDigit());
        EXPECT_TRUE(names.insert(courier.name.toString()).second) << "name twice";
        EXPECT_TRUE(codes.insert(courier.code.toString()).second) << "code twice";
        if (!courier.kuaidi100Code.isEmpty()) {
            EXPECT_TRUE(kuaidi100Codes.insert(courier.kuaidi100Code.toString()).second)
                << "快递100 code twice";
        }
    }
}

// Records in History.dat keep a courier's name and code as the table had them when they were saved:
// the table in the form it has always shipped in (GBK lines "name----code" joined by CR LF) must
// stay byte for byte what it was, or a saved record would no longer match its courier.
TEST(CourierTable, KeepsTheNamesAndCodesItHasAlwaysShipped) {
    QStringList lines;
    for (const Courier& courier : CourierTable())
        lines.append(courier.name.toString() + u"----"_s + courier.code.toString());
    const QByteArray stored = gbk::Encode(lines.join(u"\r\n"_s));
    EXPECT_EQ(stored.size(), 1292);
    EXPECT_EQ(QCryptographicHash::hash(stored, QCryptographicHash::Sha256).toHex(),
              "2087bd6c1de6e5a46f01d2fd1efc47439dfa78f17386b6d22b5fcdd5c0f0c733");
}

TEST(CourierTable, KnownRows) {
    struct Row {
        std::size_t row;  // counted from 1, in table order
        QString name;
        QString code;
        QString kuaidi100Code;
    };
    const std::vector<Row> rows = {
        {1, u"EMS快递"_s, u"ems"_s, u"ems"_s},  // the selector's last entry
        {5, u"汇通快递"_s, u"huitong"_s, u"huitongkuaidi"_s},
        {10, u"CCES快递"_s, u"cces"_s, {}},
        {17, u"安捷快递"_s, u"anjie"_s, u"anjiekuaidi"_s},
        {19, u"程光快递"_s, u"chengguang"_s, u"flyway"_s},
        {36, u"联昊通物流|快递"_s, u"lianhaotong"_s, u"lianhaowuliu"_s},  // the bar is part of the name
        {46, u"盛丰物流"_s, u"shengfeng"_s, u"sfwl"_s},
        {49, u"UPS"_s, u"ups"_s, u"ups"_s},                      // name and code differ in case only
        {62, u"中邮物流"_s, u"zhongyou"_s, u"zhongyouwuliu"_s},  // the selector's first entry
    };
    const auto table = CourierTable();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        ASSERT_LE(r.row, table.size());
        const Courier& courier = table[r.row - 1];
        EXPECT_EQ(courier.name.toString(), r.name);
        EXPECT_EQ(courier.code.toString(), r.code);
        EXPECT_EQ(courier.kuaidi100Code.toString(), r.kuaidi100Code);
    }
    EXPECT_EQ(gbk::Length(table[35].name.toString()), 15);
}

}  // namespace
}  // namespace yjx
