// 快递100's codes for the 62 built-in couriers. Taken, in this order of trust, from 快递100's own
// documents (the real-time query and electronic waybill pages on api.kuaidi100.com), from its
// published company-code list of the open API ("API URL 所支持的快递公司及参数说明"), and, for a company
// renamed since, from its current code table as published in 2020. A company that none of them lists
// is left empty: the program then says so instead of sending a code the service would not know.
#include <array>
#include <string_view>
#include <utility>

#include "tracking/tracking_provider.h"

namespace yjx {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 62> kCodes{{
    {"ems", "ems"},
    {"shentong", "shentong"},
    {"yuantong", "yuantong"},
    {"zhongtong", "zhongtong"},
    {"huitong", "huitongkuaidi"},  // 汇通, now 百世快递
    {"tiantian", "tiantian"},
    {"yunda", "yunda"},
    {"shunfeng", "shunfeng"},
    {"zhaijisong", "zhaijisong"},
    {"cces", "cces"},
    {"pingyou", "youzhengguonei"},  // 邮政包裹/平邮/挂号信
    {"xingchen", "xingchengjibian"},
    {"sure", "suer"},
    {"kuaijie", "kuaijiesudi"},
    {"zhongtie", "ztky"},  // the older list's "zhongtiewuliu" gave way to this
    {"aae", "aae"},
    {"anjie", ""},  // not in 快递100's lists
    {"anxinda", "anxindakuaixi"},
    {"chengguang", ""},  // not in 快递100's lists
    {"datian", "datianwuliu"},
    {"debang", "debangwuliu"},
    {"dhl", "dhl"},
    {"dpex", "dpex"},
    {"dsu", "dsukuaidi"},
    {"fedex", "fedex"},
    {"fedexcn", "lianbangkuaidi"},  // FedEx within China
    {"feihang", "yuanfeihangwuliu"},
    {"fengda", ""},  // not in 快递100's lists
    {"fkd", "feikangda"},
    {"fkdex", "feikuaida"},
    {"huayu", "tiandihuayu"},
    {"jiaji", "jiajiwuliu"},
    {"jiayi", "jiayiwuliu"},
    {"jiayunmei", "jiayunmeiwuliu"},
    {"jinyue", "jinyuekuaidi"},
    {"lianhaotong", "lianhaowuliu"},
    {"longbang", "longbanwuliu"},
    {"minhang", "minghangkuaidi"},
    {"nengda", "ganzhongnengda"},
    {"ocs", "ocs"},
    {"quanchen", "quanchenkuaidi"},
    {"quanfeng", "quanfengkuaidi"},
    {"quanritong", "quanritongkuaidi"},
    {"quanyi", "quanyikuaidi"},
    {"rufeng", "rufengda"},
    {"shengfeng", "shengfengwuliu"},
    {"shenghui", "shenghuiwuliu"},
    {"tnt", "tnt"},
    {"ups", "ups"},
    {"wanjia", "wanjiawuliu"},
    {"xinbang", "xinbangwuliu"},
    {"xinfeihong", "xinhongyukuaidi"},  // 鑫飞鸿
    {"xinfeng", "xinfengwuliu"},
    {"yafeng", "yafengsudi"},
    {"yibang", "yibangwuliu"},
    {"yousu", "youshuwuliu"},
    {"yuancheng", "yuanchengwuliu"},
    {"yuanzhi", "yuanzhijiecheng"},
    {"yuefeng", "yuefengwuliu"},
    {"yuntong", "yuntongkuaidi"},
    {"ywfex", "yuanweifeng"},
    {"zhongyou", "zhongyouwuliu"},
}};

}  // namespace

std::string Kuaidi100CompanyCode(std::string_view classicCode) {
    for (const auto& [classic, code] : kCodes) {
        if (classic == classicCode) return std::string(code);
    }
    return {};
}

}  // namespace yjx
