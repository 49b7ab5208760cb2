// Every built-in courier against 快递100's company-code table (the copy of 2023-08-16 offered with
// its API documents): the code 快递100 lists for it, or none where it lists the company no more.
#include <gtest/gtest.h>

#include "support/qt_print.h"
#include "tracking/courier_table.h"
#include "tracking/kuaidi100_provider.h"

namespace yjx {
namespace {

struct Row {
    const char16_t* name;       // as the company selector shows it
    const char16_t* kuaidi100;  // empty: 快递100 does not carry it
};

// In table order; the row number is the selector's item value.
constexpr Row kRows[62] = {
    {u"EMS快递", u"ems"},
    {u"申通快递", u"shentong"},
    {u"圆通快递", u"yuantong"},
    {u"中通快递", u"zhongtong"},
    {u"汇通快递", u"huitongkuaidi"},  // 百世快递
    {u"天天快递", u"tiantian"},
    {u"韵达快递", u"yunda"},
    {u"顺丰快递", u"shunfeng"},
    {u"宅急送快递", u"zhaijisong"},
    {u"CCES快递", u""},
    {u"中国邮政平邮", u"youzhengguonei"},
    {u"星晨急便", u""},
    {u"速尔快递", u"suer"},
    {u"快捷快递", u"kuaijiesudi"},
    {u"中铁快运", u"ztky"},
    {u"AAE快递", u"aae"},
    {u"安捷快递", u"anjiekuaidi"},  // 青岛安捷快递
    {u"安信达快递", u"anxindakuaixi"},
    {u"程光快递", u"flyway"},
    {u"大田物流", u"datianwuliu"},
    {u"德邦物流", u"debangwuliu"},
    {u"DHL快递", u"dhl"},
    {u"DPEX快递", u"dpex"},
    {u"D速快递", u"dsukuaidi"},
    {u"国际Fedex", u"fedex"},
    {u"Fedex国内", u"lianbangkuaidi"},
    {u"原飞航物流", u"yuanfeihangwuliu"},
    {u"丰达快递", u""},
    {u"飞康达快递", u"feikangda"},
    {u"飞快达快递", u"feikuaida"},
    {u"天地华宇物流", u"tiandihuayu"},
    {u"佳吉快运", u"jiajiwuliu"},
    {u"佳怡物流", u"jiayiwuliu"},
    {u"加运美快递", u"jiayunmeiwuliu"},
    {u"晋越快递", u"jinyuekuaidi"},
    {u"联昊通物流|快递", u"lianhaowuliu"},
    {u"龙邦快递", u""},
    {u"民航快递", u"minghangkuaidi"},
    {u"港中能达", u"ganzhongnengda"},
    {u"OCS快递", u"ocs"},
    {u"全晨快递", u""},
    {u"全峰快递", u"quanfengkuaidi"},
    {u"全日通快递", u"quanritongkuaidi"},
    {u"全一快递", u"quanyikuaidi"},
    {u"如风达快递", u""},
    {u"盛丰物流", u"sfwl"},
    {u"盛辉物流", u"shenghuiwuliu"},
    {u"TNT快递", u"tnt"},
    {u"UPS", u"ups"},
    {u"万家物流", u"wanjiawuliu"},
    {u"新邦物流", u""},
    {u"鑫飞鸿速递", u""},
    {u"信丰快递", u"xinfengwuliu"},
    {u"亚风快递", u"yafengsudi"},
    {u"一邦快递", u"yibangwuliu"},
    {u"优速快递", u"youshuwuliu"},
    {u"远成物流", u"yuanchengwuliu"},
    {u"元智捷诚", u"yuanzhijiecheng"},
    {u"越丰快递", u"yuefengwuliu"},
    {u"运通中港快递", u""},
    {u"源伟丰", u""},
    {u"中邮物流", u"zhongyouwuliu"},
};

TEST(Kuaidi100Codes, EveryBuiltInCourierHasItsCurrentCodeOrNone) {
    CourierTable table;
    ASSERT_TRUE(BuildCourierTable(table));
    ASSERT_EQ(table.names.size(), 62);
    for (int row = 1; row <= 62; ++row) {
        const Row& expected = kRows[row - 1];
        SCOPED_TRACE(QString::fromUtf16(expected.name).toStdString());
        EXPECT_EQ(table.names[row - 1], QString::fromUtf16(expected.name));
        EXPECT_EQ(Kuaidi100CompanyCode(table.Code(row)), QString::fromUtf16(expected.kuaidi100));
    }
    EXPECT_EQ(Kuaidi100CompanyCode(u"nosuchcode"), QString());
}

}  // namespace
}  // namespace yjx
