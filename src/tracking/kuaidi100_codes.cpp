// 快递100's codes for the 62 built-in couriers. Taken, in this order of trust, from 快递100's own
// documents (the real-time query and electronic waybill pages on api.kuaidi100.com), from its
// published company-code list of the open API ("API URL 所支持的快递公司及参数说明"), and, for a company
// renamed since, from its current code table as published in 2020. A company that none of them lists
// is left empty: the program then says so instead of sending a code the service would not know.
#include <QStringView>
#include <array>
#include <utility>

#include "tracking/kuaidi100_provider.h"

namespace yjx {
namespace {

constexpr std::array<std::pair<QStringView, QStringView>, 62> kCodes{{
    {u"ems", u"ems"},
    {u"shentong", u"shentong"},
    {u"yuantong", u"yuantong"},
    {u"zhongtong", u"zhongtong"},
    {u"huitong", u"huitongkuaidi"},  // 汇通, now 百世快递
    {u"tiantian", u"tiantian"},
    {u"yunda", u"yunda"},
    {u"shunfeng", u"shunfeng"},
    {u"zhaijisong", u"zhaijisong"},
    {u"cces", u"cces"},
    {u"pingyou", u"youzhengguonei"},  // 邮政包裹/平邮/挂号信
    {u"xingchen", u"xingchengjibian"},
    {u"sure", u"suer"},
    {u"kuaijie", u"kuaijiesudi"},
    {u"zhongtie", u"ztky"},  // the older list's "zhongtiewuliu" gave way to this
    {u"aae", u"aae"},
    {u"anjie", u""},  // not in 快递100's lists
    {u"anxinda", u"anxindakuaixi"},
    {u"chengguang", u""},  // not in 快递100's lists
    {u"datian", u"datianwuliu"},
    {u"debang", u"debangwuliu"},
    {u"dhl", u"dhl"},
    {u"dpex", u"dpex"},
    {u"dsu", u"dsukuaidi"},
    {u"fedex", u"fedex"},
    {u"fedexcn", u"lianbangkuaidi"},  // FedEx within China
    {u"feihang", u"yuanfeihangwuliu"},
    {u"fengda", u""},  // not in 快递100's lists
    {u"fkd", u"feikangda"},
    {u"fkdex", u"feikuaida"},
    {u"huayu", u"tiandihuayu"},
    {u"jiaji", u"jiajiwuliu"},
    {u"jiayi", u"jiayiwuliu"},
    {u"jiayunmei", u"jiayunmeiwuliu"},
    {u"jinyue", u"jinyuekuaidi"},
    {u"lianhaotong", u"lianhaowuliu"},
    {u"longbang", u"longbanwuliu"},
    {u"minhang", u"minghangkuaidi"},
    {u"nengda", u"ganzhongnengda"},
    {u"ocs", u"ocs"},
    {u"quanchen", u"quanchenkuaidi"},
    {u"quanfeng", u"quanfengkuaidi"},
    {u"quanritong", u"quanritongkuaidi"},
    {u"quanyi", u"quanyikuaidi"},
    {u"rufeng", u"rufengda"},
    {u"shengfeng", u"shengfengwuliu"},
    {u"shenghui", u"shenghuiwuliu"},
    {u"tnt", u"tnt"},
    {u"ups", u"ups"},
    {u"wanjia", u"wanjiawuliu"},
    {u"xinbang", u"xinbangwuliu"},
    {u"xinfeihong", u"xinhongyukuaidi"},  // 鑫飞鸿
    {u"xinfeng", u"xinfengwuliu"},
    {u"yafeng", u"yafengsudi"},
    {u"yibang", u"yibangwuliu"},
    {u"yousu", u"youshuwuliu"},
    {u"yuancheng", u"yuanchengwuliu"},
    {u"yuanzhi", u"yuanzhijiecheng"},
    {u"yuefeng", u"yuefengwuliu"},
    {u"yuntong", u"yuntongkuaidi"},
    {u"ywfex", u"yuanweifeng"},
    {u"zhongyou", u"zhongyouwuliu"},
}};

}  // namespace

QString Kuaidi100CompanyCode(QStringView classicCode) {
    for (const auto& [classic, code] : kCodes) {
        if (classic == classicCode) return code.toString();
    }
    return {};
}

}  // namespace yjx
