#include "tracking/courier_rules.h"

#include <QRegularExpression>
#include <QStringView>
#include <array>
#include <iterator>

namespace yjx {
namespace {

struct CourierRule {
    QStringView code;  // the courier table's classic code
    QStringView pattern;
};

// Only formats whose letters name one courier: all-digit numbers are left out, since several couriers
// share their lengths and leading digits. Patterns are in upper case: the number's letters are raised
// to match.
constexpr CourierRule kRules[] = {
    {u"shunfeng", u"SF[0-9]{12,13}"},
    {u"yuantong", u"YT[0-9]{12,13}"},
    {u"debang", u"DPK[0-9]{12}"},
    // A UPU S10 number China Post gave (…CN) whose first letter E is its EMS service; its other first
    // letters are its other services, and another country's EMS ends in that country's code.
    {u"ems", u"E[A-Z][0-9]{9}CN"},
    {u"ups", u"1Z[0-9A-Z]{16}"},
    // TNT's international consignment number: S10's shape, but ending in WW, which is no country's code.
    {u"tnt", u"[A-Z]{2}[0-9]{9}WW"},
};
constexpr std::size_t kRuleCount = std::size(kRules);

const std::array<QRegularExpression, kRuleCount>& CompiledRules() {
    static const std::array<QRegularExpression, kRuleCount> compiled = [] {
        std::array<QRegularExpression, kRuleCount> patterns;
        for (std::size_t i = 0; i < kRuleCount; ++i) {
            patterns[i].setPattern(QRegularExpression::anchoredPattern(kRules[i].pattern));
            patterns[i].optimize();
        }
        return patterns;
    }();
    return compiled;
}

}  // namespace

std::optional<QString> CourierOfNumber(const QString& number) {
    // ASCII letters only: Unicode case folding would let a look-alike such as the Kelvin sign (U+212A)
    // stand for K, in a number no service would know.
    QString text = number.trimmed();
    for (QChar& c : text) {
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - u'a' + u'A');
    }
    const auto& compiled = CompiledRules();
    std::optional<QString> found;
    for (std::size_t i = 0; i < kRuleCount; ++i) {
        if (!compiled[i].match(text).hasMatch()) continue;
        if (found && *found != kRules[i].code) return std::nullopt;
        found = kRules[i].code.toString();
    }
    return found;
}

}  // namespace yjx
