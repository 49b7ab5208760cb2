// 快递100's codes for the 62 built-in couriers, from the company-code table its API documents offer
// for download ("下载编码表格", the copy of 2023-08-16). A courier that table does not list is left
// empty, even where 快递100's open-API list of 2014 had a code for it (several of those companies no
// longer exist): the program then says before sending anything that 快递100 does not carry it,
// instead of sending a code the service would refuse.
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
    {u"cces", u""},
    {u"pingyou", u"youzhengguonei"},  // 邮政包裹/平邮/挂号信
    {u"xingchen", u""},
    {u"sure", u"suer"},
    {u"kuaijie", u"kuaijiesudi"},
    {u"zhongtie", u"ztky"},  // the older list's "zhongtiewuliu" gave way to this
    {u"aae", u"aae"},
    {u"anjie", u"anjiekuaidi"},  // 青岛安捷快递
    {u"anxinda", u"anxindakuaixi"},
    {u"chengguang", u"flyway"},
    {u"datian", u"datianwuliu"},
    {u"debang", u"debangwuliu"},
    {u"dhl", u"dhl"},
    {u"dpex", u"dpex"},
    {u"dsu", u"dsukuaidi"},
    {u"fedex", u"fedex"},
    {u"fedexcn", u"lianbangkuaidi"},  // FedEx within China
    {u"feihang", u"yuanfeihangwuliu"},
    {u"fengda", u""},  // 顺捷丰达 is another company
    {u"fkd", u"feikangda"},
    {u"fkdex", u"feikuaida"},
    {u"huayu", u"tiandihuayu"},
    {u"jiaji", u"jiajiwuliu"},
    {u"jiayi", u"jiayiwuliu"},
    {u"jiayunmei", u"jiayunmeiwuliu"},
    {u"jinyue", u"jinyuekuaidi"},
    {u"lianhaotong", u"lianhaowuliu"},
    {u"longbang", u""},
    {u"minhang", u"minghangkuaidi"},
    {u"nengda", u"ganzhongnengda"},
    {u"ocs", u"ocs"},
    {u"quanchen", u""},
    {u"quanfeng", u"quanfengkuaidi"},
    {u"quanritong", u"quanritongkuaidi"},
    {u"quanyi", u"quanyikuaidi"},
    {u"rufeng", u""},
    {u"shengfeng", u"sfwl"},
    {u"shenghui", u"shenghuiwuliu"},
    {u"tnt", u"tnt"},
    {u"ups", u"ups"},
    {u"wanjia", u"wanjiawuliu"},
    {u"xinbang", u""},
    {u"xinfeihong", u""},
    {u"xinfeng", u"xinfengwuliu"},
    {u"yafeng", u"yafengsudi"},
    {u"yibang", u"yibangwuliu"},
    {u"yousu", u"youshuwuliu"},
    {u"yuancheng", u"yuanchengwuliu"},
    {u"yuanzhi", u"yuanzhijiecheng"},
    {u"yuefeng", u"yuefengwuliu"},
    {u"yuntong", u""},
    {u"ywfex", u""},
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
