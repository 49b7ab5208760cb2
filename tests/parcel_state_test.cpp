// The parcel's state in the program's words: the rule over the latest step's text, which states are
// settled, and the services' codes. How a provider's answer gets its state is in the answer tests.
#include <gtest/gtest.h>

#include <QJsonValue>

#include "support/qt_print.h"
#include "tracking/parcel_state.h"

namespace yjx {
namespace {

using namespace Qt::StringLiterals;

// The state comes from the earliest word in the text that names one; negated or pending forms such
// as 未签收, 待签收, 请签收 and 未妥投 are not a signature, a later plain 签收 still counts, and text with none
// of the words, or empty text, is 运输中.
TEST(ParcelState, TheRuleReadsTheFirstStateTheStepNames) {
    struct Case {
        const char* name;
        QString description, state;
    };
    // Each case name says why its state wins; in 派送异常 the 派送 comes before 异常, so the result is 派件中
    // rather than 疑难.
    const std::vector<Case> cases = {
        {"拒签", u"快件已被收件人拒签"_s, u"拒签"_s},
        {"拒收 before 退回", u"收件人拒收,快件退回寄件人"_s, u"拒签"_s},
        {"拒绝签收 is no signature", u"客户拒绝签收"_s, u"拒签"_s},
        {"退签", u"快件已退签"_s, u"退签"_s},
        {"退回", u"快件已退回"_s, u"退回"_s},
        {"退件", u"退件处理中"_s, u"退回"_s},
        {"已签收", u"已签收"_s, u"已签收"_s},
        {"签收 first in the text", u"签收人:本人"_s, u"已签收"_s},
        {"本人签收", u"快件已由本人签收"_s, u"已签收"_s},
        {"代签收", u"快件已由门卫代签收"_s, u"已签收"_s},
        {"a signed text naming the courier", u"已签收,签收人:本人,派件员:张三"_s, u"已签收"_s},
        {"妥投", u"【北京市】已妥投"_s, u"已签收"_s},
        {"未签收 with nothing else", u"快件未签收"_s, u"运输中"_s},
        {"待签收", u"快件已到达驿站,待签收"_s, u"运输中"_s},
        {"请签收 while it is being delivered", u"派件员张三正在派件,请签收"_s, u"派件中"_s},
        {"准备签收", u"准备签收"_s, u"运输中"_s},
        {"等待签收", u"等待签收"_s, u"运输中"_s},
        {"未妥投", u"未妥投,收件人不在"_s, u"运输中"_s},
        {"a later 签收 counts after a put-off one", u"通知未签收,现已签收"_s, u"已签收"_s},
        {"派送", u"快件正在派送中"_s, u"派件中"_s},
        {"派件", u"派件员:李四"_s, u"派件中"_s},
        {"清关", u"包裹已到达海关,正在清关"_s, u"清关中"_s},
        {"揽收", u"【深圳】快件已揽收"_s, u"已揽收"_s},
        {"揽件", u"快递员已揽件"_s, u"已揽收"_s},
        {"收寄", u"【北京邮政】已收寄"_s, u"已揽收"_s},
        {"疑难", u"疑难件,请联系客服"_s, u"疑难"_s},
        {"问题件", u"问题件处理中"_s, u"疑难"_s},
        {"异常", u"快件异常,请联系客服"_s, u"疑难"_s},
        {"派送 before 异常", u"派送异常,明日再派"_s, u"派件中"_s},
        {"none of the words", u"快件到达【北京转运中心】"_s, u"运输中"_s},
        {"an empty text", u""_s, u"运输中"_s},
    };
    // SCOPED_TRACE puts the case name into any failure, since all cases share one expectation.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StateOfStep(c.description), c.state);
    }
}

// Only 已签收 and 退签 are settled; refusals, returns, parcels in transit or in trouble, the bare word
// 签收 and the empty string are not.
TEST(ParcelState, OnlyASignedOrASignedReturnedParcelIsSettled) {
    for (const QString& state : {u"已签收"_s, u"退签"_s})
        EXPECT_TRUE(SettledStates().contains(state)) << state.toStdString();
    for (const QString& state : {u"拒签"_s, u"退回"_s, u"派件中"_s, u"运输中"_s, u"疑难"_s, u"签收"_s, u""_s})
        EXPECT_FALSE(SettledStates().contains(state)) << state.toStdString();
}

// Every code each service documents, and the ones next to them that it does not.
TEST(ParcelState, TheServicesCodesInTheProgramsWords) {
    // Indexed by 快递100's state code, 0 to 15; codes with no state in the program's words map to
    // the empty string, and both 8 and 11 map to 清关中.
    const QStringList kuaidi100 = {
        u"运输中"_s, u"已揽收"_s, u"疑难"_s,   u"已签收"_s, u"退签"_s,   u"派件中"_s,   u"退回"_s, u"转投"_s,
        u"清关中"_s, u""_s,       u"待清关"_s, u"清关中"_s, u"已清关"_s, u"清关异常"_s, u"拒签"_s, u""_s};
    // Each index is passed as a JSON number, the form the codes take in an answer.
    for (int code = 0; code < kuaidi100.size(); ++code)
        EXPECT_EQ(Kuaidi100State(QJsonValue(code)), kuaidi100[code]) << code;
    // Only ickd codes 2 to 5 carry a state; 0, 1 and 6 map to the empty string.
    const QStringList ickd = {u""_s, u""_s, u"派件中"_s, u"已签收"_s, u"退回"_s, u"疑难"_s, u""_s};
    for (int code = 0; code < ickd.size(); ++code) EXPECT_EQ(IckdState(QJsonValue(code)), ickd[code]) << code;

    struct Case {
        const char* name;
        QJsonValue code;
        QString kuaidi100, ickd;
    };
    // Besides numbers, both functions accept a string holding a whole number, with blanks around
    // it trimmed, so " 5 " is 派件中 for 快递100 and 疑难 for ickd; fractions, negatives, words, empty
    // strings, booleans, null and missing values all give the empty string.
    const std::vector<Case> cases = {
        {"a string holding a number", u"3"_s, u"已签收"_s, u"已签收"_s},
        {"blanks around it", u" 5 "_s, u"派件中"_s, u"疑难"_s},
        {"a number with a fraction", 3.5, u""_s, u""_s},
        {"negative", -1, u""_s, u""_s},
        {"a word", u"x"_s, u""_s, u""_s},
        {"an empty string", u""_s, u""_s, u""_s},
        {"true", true, u""_s, u""_s},
        {"null", QJsonValue(QJsonValue::Null), u""_s, u""_s},
        {"missing", QJsonValue(QJsonValue::Undefined), u""_s, u""_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same value is read by both services' tables, so one case checks that they differ
        // only in the mapping.
        EXPECT_EQ(Kuaidi100State(c.code), c.kuaidi100);
        EXPECT_EQ(IckdState(c.code), c.ickd);
    }
}

}  // namespace
}  // namespace yjx
