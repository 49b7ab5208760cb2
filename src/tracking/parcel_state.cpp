#include "tracking/parcel_state.h"

#include <QStringView>
#include <algorithm>
#include <iterator>

#include "tracking/provider_support.h"

namespace yjx {
namespace {

struct StepWord {
    QStringView word;
    // Characters that, right before the word, take it back: 未签收 and 待签收 are no signature.
    QStringView notAfter = {};
};

struct StepRule {
    QStringView state;
    StepWord words[3];
};

// First match wins: a signed step often names the courier too ("已签收,派件员:张三"), and a refused
// one says 签收 as well ("拒绝签收").
constexpr StepRule kStepRules[] = {
    {u"拒签", {{u"拒签"}, {u"拒收"}, {u"拒绝"}}},
    {u"退签", {{u"退签"}}},
    {u"退回", {{u"退回"}, {u"退件"}}},
    {u"已签收", {{u"签收", u"未待请备"}, {u"妥投", u"未待请备"}}},
    {u"派件中", {{u"派送"}, {u"派件"}}},
    {u"清关中", {{u"清关"}}},
    {u"已揽收", {{u"揽收"}, {u"揽件"}, {u"收寄"}}},
    {u"疑难", {{u"疑难"}, {u"问题件"}, {u"异常"}}},
};

struct StateCode {
    int code;
    QStringView state;
};

constexpr StateCode kKuaidi100States[] = {
    {0, u"运输中"},  {1, u"已揽收"},  {2, u"疑难"},      {3, u"已签收"}, {4, u"退签"},
    {5, u"派件中"},  {6, u"退回"},    {7, u"转投"},      {8, u"清关中"}, {10, u"待清关"},
    {11, u"清关中"}, {12, u"已清关"}, {13, u"清关异常"}, {14, u"拒签"},
};

// 1 (normal) is missing on purpose: the steps say more.
constexpr StateCode kIckdStates[] = {
    {2, u"派件中"},  // the service's 派送中
    {3, u"已签收"},
    {4, u"退回"},
    {5, u"疑难"},  // the service's 其他问题
};

bool Says(QStringView text, const StepWord& word) {
    for (qsizetype at = text.indexOf(word.word); at >= 0; at = text.indexOf(word.word, at + 1)) {
        if (at == 0 || !word.notAfter.contains(text[at - 1])) return true;
    }
    return false;
}

template <std::size_t size>
QString StateOfCode(const StateCode (&table)[size], const QJsonValue& value) {
    bool integral = false;
    const int code = TextOf(value).trimmed().toInt(&integral);
    if (!integral) return {};
    const auto found = std::find_if(std::begin(table), std::end(table),
                                    [code](const StateCode& entry) { return entry.code == code; });
    return found == std::end(table) ? QString() : found->state.toString();
}

}  // namespace

QString StateOfStep(const QString& description) {
    for (const StepRule& rule : kStepRules) {
        for (const StepWord& word : rule.words) {
            if (!word.word.isEmpty() && Says(description, word)) return rule.state.toString();
        }
    }
    return QStringLiteral("运输中");
}

const QStringList& SettledStates() {
    static const QStringList settled = {QStringLiteral("已签收"), QStringLiteral("退签")};
    return settled;
}

QString Kuaidi100State(const QJsonValue& state) {
    return StateOfCode(kKuaidi100States, state);
}

QString IckdState(const QJsonValue& status) {
    return StateOfCode(kIckdStates, status);
}

}  // namespace yjx
