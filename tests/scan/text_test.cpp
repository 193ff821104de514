/*
 * Checks the two steps of comparing texts: fold_text strips blanks at both ends and lower-cases,
 * and contains_text looks for its second argument inside its first. Folding is tried on Cyrillic,
 * Greek and other letters whose lower case is not a plain one-to-one swap.
 */
#include "scan/text.h"

#include <gtest/gtest.h>

namespace scan {
namespace {

struct FoldCase {
    const char* name;
    const char* text;
    const char* folded;
};

class FoldText : public testing::TestWithParam<FoldCase> {};

TEST_P(FoldText, TrimsAndLowerCases) {
    EXPECT_EQ(fold_text(GetParam().text), GetParam().folded);
}

// Unicode blanks are trimmed, but U+200B and U+FEFF stay, as do blanks between words. Sigma
// depends on its place: the last one in a word becomes ς, the others σ. The result can have more
// code points than the input, as "İ" gives i and U+0307, and an invalid byte becomes U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Cases, FoldText,
    testing::Values(FoldCase{"cyrillic", "ПРОПУСТИТЬ", "пропустить"},
                    FoldCase{"yo_capital", "ЁЛКА", "ёлка"}, FoldCase{"yo_is_not_ye", "ещё", "ещё"},
                    FoldCase{"ascii_blanks", " \t Пропустить \r\n", "пропустить"},
                    FoldCase{"unicode_blanks", "\u00a0\u2009\u3000Да\u202f\u205f\u0085", "да"},
                    FoldCase{"separator_controls",
                             "\x1c\x1d"
                             "Да\x1e\x1f",
                             "да"},
                    FoldCase{"inner_blank_kept", " Да  Нет ", "да  нет"},
                    FoldCase{"zero_width_space_kept", "\u200bДа", "\u200bда"},
                    FoldCase{"byte_order_mark_kept", "Да\ufeff", "да\ufeff"},
                    FoldCase{"final_sigma", "ΌΔΟΣ", "όδος"},
                    FoldCase{"inner_sigma", "ΣΟΦΟΣ ΣΟΦΟΣ", "σοφος σοφος"},
                    FoldCase{"dotted_capital_i", "İ", "i\u0307"},
                    FoldCase{"german_capital_sharp_s", "\u1e9e", "ß"},
                    FoldCase{"blanks_only", " \u00a0\t", ""}, FoldCase{"empty", "", ""},
                    FoldCase{"invalid_utf8", "A\xff", "a\ufffd"}),
    [](const auto& test) { return std::string(test.param.name); });

// The order of the arguments matters: "пропустить»" contains "пропуст", but the shorter "про" does
// not contain "пропустить".
TEST(ContainsText, IsOneWayContainment) {
    EXPECT_TRUE(contains_text("пропустить»", "пропуст"));
    EXPECT_TRUE(contains_text("пропустить", "пропустить"));
    EXPECT_FALSE(contains_text("про", "пропустить"));
    EXPECT_FALSE(contains_text("еще", "ещё"));
    // 'е' followed by a combining diaeresis is not the letter 'ё'.
    EXPECT_FALSE(contains_text("ещё", "еще"));
}

}  // namespace
}  // namespace scan
