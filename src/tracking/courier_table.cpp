#include "tracking/courier_table.h"

#include <iterator>

namespace yjx {
namespace {

// Name and classic code as the program has always shipped them. 快递100's codes come from the
// company-code table its API documents offer for download ("下载编码表格", the copy of 2023-08-16).
// A courier that table does not list is left without one, even where 快递100's open-API list of 2014
// had a code for it (several of those companies no longer exist): the program then says before
// sending anything that 快递100 does not carry it, instead of sending a code the service would refuse.
constexpr Courier kCouriers[] = {
    {u"EMS快递", u"ems", u"ems"},
    {u"申通快递", u"shentong", u"shentong"},
    {u"圆通快递", u"yuantong", u"yuantong"},
    {u"中通快递", u"zhongtong", u"zhongtong"},
    {u"汇通快递", u"huitong", u"huitongkuaidi"},  // 汇通, now 百世快递
    {u"天天快递", u"tiantian", u"tiantian"},
    {u"韵达快递", u"yunda", u"yunda"},
    {u"顺丰快递", u"shunfeng", u"shunfeng"},
    {u"宅急送快递", u"zhaijisong", u"zhaijisong"},
    {u"CCES快递", u"cces", u""},
    {u"中国邮政平邮", u"pingyou", u"youzhengguonei"},  // 邮政包裹/平邮/挂号信
    {u"星晨急便", u"xingchen", u""},
    {u"速尔快递", u"sure", u"suer"},
    {u"快捷快递", u"kuaijie", u"kuaijiesudi"},
    {u"中铁快运", u"zhongtie", u"ztky"},  // the older list's "zhongtiewuliu" gave way to this
    {u"AAE快递", u"aae", u"aae"},
    {u"安捷快递", u"anjie", u"anjiekuaidi"},  // 青岛安捷快递
    {u"安信达快递", u"anxinda", u"anxindakuaixi"},
    {u"程光快递", u"chengguang", u"flyway"},
    {u"大田物流", u"datian", u"datianwuliu"},
    {u"德邦物流", u"debang", u"debangwuliu"},
    {u"DHL快递", u"dhl", u"dhl"},
    {u"DPEX快递", u"dpex", u"dpex"},
    {u"D速快递", u"dsu", u"dsukuaidi"},
    {u"国际Fedex", u"fedex", u"fedex"},
    {u"Fedex国内", u"fedexcn", u"lianbangkuaidi"},  // FedEx within China
    {u"原飞航物流", u"feihang", u"yuanfeihangwuliu"},
    {u"丰达快递", u"fengda", u""},  // 顺捷丰达 is another company
    {u"飞康达快递", u"fkd", u"feikangda"},
    {u"飞快达快递", u"fkdex", u"feikuaida"},
    {u"天地华宇物流", u"huayu", u"tiandihuayu"},
    {u"佳吉快运", u"jiaji", u"jiajiwuliu"},
    {u"佳怡物流", u"jiayi", u"jiayiwuliu"},
    {u"加运美快递", u"jiayunmei", u"jiayunmeiwuliu"},
    {u"晋越快递", u"jinyue", u"jinyuekuaidi"},
    {u"联昊通物流|快递", u"lianhaotong", u"lianhaowuliu"},
    {u"龙邦快递", u"longbang", u""},
    {u"民航快递", u"minhang", u"minghangkuaidi"},
    {u"港中能达", u"nengda", u"ganzhongnengda"},
    {u"OCS快递", u"ocs", u"ocs"},
    {u"全晨快递", u"quanchen", u""},
    {u"全峰快递", u"quanfeng", u"quanfengkuaidi"},
    {u"全日通快递", u"quanritong", u"quanritongkuaidi"},
    {u"全一快递", u"quanyi", u"quanyikuaidi"},
    {u"如风达快递", u"rufeng", u""},
    {u"盛丰物流", u"shengfeng", u"sfwl"},
    {u"盛辉物流", u"shenghui", u"shenghuiwuliu"},
    {u"TNT快递", u"tnt", u"tnt"},
    {u"UPS", u"ups", u"ups"},
    {u"万家物流", u"wanjia", u"wanjiawuliu"},
    {u"新邦物流", u"xinbang", u""},
    {u"鑫飞鸿速递", u"xinfeihong", u""},
    {u"信丰快递", u"xinfeng", u"xinfengwuliu"},
    {u"亚风快递", u"yafeng", u"yafengsudi"},
    {u"一邦快递", u"yibang", u"yibangwuliu"},
    {u"优速快递", u"yousu", u"youshuwuliu"},
    {u"远成物流", u"yuancheng", u"yuanchengwuliu"},
    {u"元智捷诚", u"yuanzhi", u"yuanzhijiecheng"},
    {u"越丰快递", u"yuefeng", u"yuefengwuliu"},
    {u"运通中港快递", u"yuntong", u""},
    {u"源伟丰", u"ywfex", u""},
    {u"中邮物流", u"zhongyou", u"zhongyouwuliu"},
};
static_assert(std::size(kCouriers) == 62);

}  // namespace

std::span<const Courier> CourierTable() {
    return kCouriers;
}

}  // namespace yjx
