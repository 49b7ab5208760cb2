// Which built-in couriers 快递100 is asked about, and by which code.
#include <gtest/gtest.h>

#include <set>

#include "support/qt_print.h"
#include "tracking/courier_table.h"
#include "tracking/kuaidi100_provider.h"

namespace yjx {
namespace {

using namespace Qt::StringLiterals;

TEST(Kuaidi100Codes, EachCourierMapsToItsCodeAndTheTenItNoLongerListsAreRefused) {
    // 快递100's code table of 2023-08-16 lists these companies no more: nothing is sent for them.
    const std::set<QString> notCarried = {u"CCES快递"_s,     u"星晨急便"_s,   u"丰达快递"_s, u"龙邦快递"_s,
                                          u"全晨快递"_s,     u"如风达快递"_s, u"新邦物流"_s, u"鑫飞鸿速递"_s,
                                          u"运通中港快递"_s, u"源伟丰"_s};
    const Kuaidi100Provider provider(u"poll.kuaidi100.com"_s, u"customer"_s, u"key"_s);
    std::set<QString> refused;
    for (const Courier& courier : CourierTable()) {
        // SCOPED_TRACE names the courier in any failure raised inside this iteration, since one
        // loop covers the whole table.
        SCOPED_TRACE(courier.name.toString().toStdString());
        // CompanyCode takes the table's own courier code and gives either 快递100's code or nothing
        // when the company is not asked about.
        const std::optional<QString> code = provider.CompanyCode(courier.code.toString());
        // A refused courier must have an empty kuaidi100Code column, so the table and the provider
        // agree on which couriers are not carried.
        if (!code) {
            refused.insert(courier.name.toString());
            EXPECT_TRUE(courier.kuaidi100Code.isEmpty());
            continue;
        }
        EXPECT_EQ(*code, courier.kuaidi100Code.toString());
    }
    // Comparing whole sets fails both for a courier refused without being listed and for a listed
    // one that still gets a code.
    EXPECT_EQ(refused, notCarried);
    // Some table codes are sent to 快递100 under a different name, and others unchanged, such as
    // shunfeng mapping to itself.
    for (const auto& [classic, kuaidi100] :
         std::vector<std::pair<QString, QString>>{{u"pingyou"_s, u"youzhengguonei"_s},
                                                  {u"zhongtie"_s, u"ztky"_s},
                                                  {u"fedexcn"_s, u"lianbangkuaidi"_s},
                                                  {u"shunfeng"_s, u"shunfeng"_s}}) {
        EXPECT_EQ(provider.CompanyCode(classic), kuaidi100);
    }
    // An unknown code and an empty QString both give nullopt, never an empty code.
    EXPECT_EQ(provider.CompanyCode(u"nosuchcode"_s), std::nullopt);
    EXPECT_EQ(provider.CompanyCode(QString()), std::nullopt);
}

}  // namespace
}  // namespace yjx
