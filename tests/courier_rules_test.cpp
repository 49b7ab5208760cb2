// The courier a number's format names: each rule in either case and with blanks around it, and the
// near-misses that must leave the courier to the user.
#include <gtest/gtest.h>

#include <QString>
#include <optional>
#include <vector>

#include "support/qt_print.h"
#include "tracking/courier_rules.h"
#include "tracking/courier_table.h"

namespace yjx {
namespace {

using namespace Qt::StringLiterals;

// One row of a table: a label that SCOPED_TRACE reports, the number as typed, and the courier code
// expected back, or nullopt when the user must pick the courier.
struct Case {
    const char* name;
    QString number;
    std::optional<QString> code;
};

// Compares optionals, so a row expecting nullopt fails if any code comes back, and a row expecting
// a code fails on nullopt or on a different code. A failure shows the case name through
// SCOPED_TRACE and the raw number through the streamed message.
void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CourierOfNumber(c.number), c.code) << c.number.toStdString();
    }
}

// Each built-in format is tried with its prefix in upper, lower or mixed case. 顺丰 and 圆通 are tried
// with 12 and with 13 digits, the two ends of their accepted length. UPS is tried with letters
// after 1Z and with digits only.
TEST(CourierRules, EachRuleNamesABuiltInCourier) {
    const std::vector<Case> cases = {
        {"顺丰, 12 digits", u"SF123456789012"_s, u"shunfeng"_s},
        {"顺丰, 13 digits, lower case", u"sf1234567890123"_s, u"shunfeng"_s},
        {"圆通, 12 digits, mixed case", u"Yt123456789012"_s, u"yuantong"_s},
        {"圆通, 13 digits", u"YT1234567890123"_s, u"yuantong"_s},
        {"德邦", u"DPK123456789012"_s, u"debang"_s},
        {"德邦, lower case", u"dpk123456789012"_s, u"debang"_s},
        {"EMS", u"EA123456789CN"_s, u"ems"_s},
        {"EMS, lower case", u"ez987654321cn"_s, u"ems"_s},
        {"UPS, letters and digits", u"1Z999AA10123456784"_s, u"ups"_s},
        {"UPS, lower case", u"1z999aa10123456784"_s, u"ups"_s},
        {"UPS, all digits after 1Z", u"1Z1234567890123456"_s, u"ups"_s},
        {"TNT", u"GE123456789WW"_s, u"tnt"_s},
        {"TNT, lower case", u"gd123456785ww"_s, u"tnt"_s},
    };
    // Only detection is checked here; the loop below then ties each expected code to the table.
    Check(cases);
    // The query page selects the courier by this code.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool inTable = false;
        // Linear scan of the whole table; the OR keeps inTable true once any row's code matches.
        for (const Courier& courier : CourierTable()) inTable = inTable || courier.code == *c.code;
        EXPECT_TRUE(inTable) << c.code->toStdString();
    }
}

// Leading and trailing ASCII spaces, tabs, CR LF and the full-width space U+3000 are trimmed. The
// same blanks inside the number make it unrecognised, so a UPS number pasted in its printed groups
// of digits still names no courier.
TEST(CourierRules, BlanksAroundTheNumberAreIgnoredButNotInsideIt) {
    Check({
        {"spaces", u"  SF123456789012  "_s, u"shunfeng"_s},
        {"tab before, newline after (a pasted line)", u"\tYT123456789012\r\n"_s, u"yuantong"_s},
        {"full-width spaces", u"\u3000EA123456789CN\u3000"_s, u"ems"_s},
        {"a mix", u" \u3000\t1Z999AA10123456784\t"_s, u"ups"_s},
        {"space inside", u"SF 123456789012"_s, std::nullopt},
        {"full-width space inside", u"DPK\u3000123456789012"_s, std::nullopt},
        {"tab inside", u"EA123456789\tCN"_s, std::nullopt},
        {"UPS as printed, in groups", u"1Z 999 AA1 01 2345 6784"_s, std::nullopt},
    });
}

// Each rule is probed one step outside its shape. This covers lengths one short and one long, a
// prefix with nothing after it, characters before the prefix, and a wrong country suffix. It also
// covers other China Post prefixes, full-width letters or digits, and a non-ASCII letter.
TEST(CourierRules, NearMissesNameNoCourier) {
    Check({
        {"empty", u""_s, std::nullopt},
        {"blanks only", u" \u3000\t"_s, std::nullopt},
        {"all digits", u"773123456789012"_s, std::nullopt},
        {"prefix alone", u"SF"_s, std::nullopt},
        {"prefix alone, 德邦", u"DPK"_s, std::nullopt},
        {"顺丰, 11 digits", u"SF12345678901"_s, std::nullopt},
        {"顺丰, 14 digits", u"SF12345678901234"_s, std::nullopt},
        {"圆通, 11 digits", u"YT12345678901"_s, std::nullopt},
        {"圆通, 14 digits", u"YT12345678901234"_s, std::nullopt},
        {"圆通, a letter where a digit goes", u"YT12345678901A"_s, std::nullopt},
        {"德邦, 11 digits", u"DPK12345678901"_s, std::nullopt},
        {"德邦, 13 digits", u"DPK1234567890123"_s, std::nullopt},
        {"德邦, a letter where a digit goes", u"DPK12345678901O"_s, std::nullopt},
        {"letters before the prefix", u"XSF123456789012"_s, std::nullopt},
        {"a digit before the prefix", u"0YT123456789012"_s, std::nullopt},
        {"EMS, 8 digits", u"EA12345678CN"_s, std::nullopt},
        {"EMS, 10 digits", u"EA1234567890CN"_s, std::nullopt},
        {"EMS, another country's", u"EA123456789US"_s, std::nullopt},
        {"EMS, a digit for the second letter", u"E1123456789CN"_s, std::nullopt},
        {"China Post registered mail, not EMS", u"RA123456789CN"_s, std::nullopt},
        {"China Post parcel, not EMS", u"CP123456789CN"_s, std::nullopt},
        {"UPS, 15 characters after 1Z", u"1Z999AA1012345678"_s, std::nullopt},
        {"UPS, 17 characters after 1Z", u"1Z999AA101234567845"_s, std::nullopt},
        {"UPS, a hyphen", u"1Z999AA1-123456784"_s, std::nullopt},
        {"UPS, a non-ASCII letter", u"1Z999ÄA10123456784"_s, std::nullopt},
        {"TNT, 8 digits", u"GE12345678WW"_s, std::nullopt},
        {"TNT, one letter before the digits", u"G123456789WW"_s, std::nullopt},
        {"TNT's shape with a country's code", u"GE123456789GB"_s, std::nullopt},
        {"full-width letters", u"ＳＦ123456789012"_s, std::nullopt},
        {"full-width digits", u"SF１２３４５６７８９０１２"_s, std::nullopt},
        // Case folding beyond ASCII would take these for K and S.
        {"Kelvin sign for K", u"DP\u212A123456789012"_s, std::nullopt},
        {"long s for S", u"\u017FF123456789012"_s, std::nullopt},
    });
}

}  // namespace
}  // namespace yjx
