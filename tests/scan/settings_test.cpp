/*
 * Checks how text typed as a setting becomes a number, and what the interval and the threshold
 * become when that number is unusable. The first table fixes the grammar of read_number, including
 * which texts it refuses. The second gives each text to both read_interval and read_threshold,
 * since the same number can be good for one and out of range for the other.
 */
#include "scan/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace scan {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

struct NumberCase {
    const char* name;
    const char* text;
    std::optional<double> value;  // nullopt: cannot be read; NaN: not a number
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NumberCase. A failure then shows the case name instead of the bytes of the struct.
void PrintTo(const NumberCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(ReadNumber, FollowsTheEntryGrammar) {
    const auto value = read_number(GetParam().text);
    const auto& expected = GetParam().value;
    // ASSERT leaves the test on a mismatch, so the code below can dereference both optionals once
    // the expected one is known to hold a value.
    ASSERT_EQ(value.has_value(), expected.has_value()) << GetParam().text;
    if (!expected) {
        return;
    }
    // NaN is unequal even to itself, so EXPECT_EQ would fail on a right answer.
    if (std::isnan(*expected)) {
        EXPECT_TRUE(std::isnan(*value));
    } else {
        EXPECT_EQ(*value, *expected);  // exactly: the value is correctly rounded
        // 0.0 and -0.0 compare equal, so the sign needs its own check; without it "-0" could lose
        // its minus unnoticed.
        EXPECT_EQ(std::signbit(*value), std::signbit(*expected));
    }
}

const double nan = std::numeric_limits<double>::quiet_NaN();

// An underscore is accepted only between two digits: "1_0.2_5e1_0" is 10.25e10, while "1_.5" and
// "1__000" are refused. A number too large for a double is still read, as infinity, and one too
// small as zero. The split literals are needed because a hex escape takes in every hex digit after
// it, so "\x1d" directly followed by 5 would be a single escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadNumber,
    testing::Values(
        NumberCase{"integer", "2", 2.0}, NumberCase{"trailing_point", "2.", 2.0},
        NumberCase{"fraction", "2.5", 2.5}, NumberCase{"leading_point", ".5", 0.5},
        NumberCase{"default_interval", "0.7", 0.7}, NumberCase{"plus", "+3", 3.0},
        NumberCase{"minus", "-1", -1.0}, NumberCase{"minus_zero", "-0", -0.0},
        NumberCase{"exponent", "1e-3", 1e-3}, NumberCase{"capital_exponent", "2.5E+2", 250.0},
        NumberCase{"blanks_around", " 2 ", 2.0},
        NumberCase{"unicode_blanks", "\u00a0\u2003\u3000\t\n2\u2028\u0085", 2.0},
        NumberCase{"separator_controls",
                   "\x1c\x1d"
                   "5\x1e\x1f",
                   5.0},
        NumberCase{"underscore", "1_000", 1000.0},
        NumberCase{"underscores_everywhere", "1_0.2_5e1_0", 10.25e10},
        NumberCase{"arabic_indic_digits", "\u0661\u0662.\u0665", 12.5},
        NumberCase{"devanagari_digits", "\u0967\u0966", 10.0},
        NumberCase{"fullwidth_digits", "\uff13", 3.0}, NumberCase{"inf", "inf", inf},
        NumberCase{"infinity_mixed_case", "-InFiNiTy", -inf}, NumberCase{"nan", "NaN", nan},
        NumberCase{"signed_nan", "+nan", nan}, NumberCase{"overflow", "1e400", inf},
        NumberCase{"negative_overflow", "-1e400", -inf},
        NumberCase{"long_overflow", "1234567890123456789e999999999999999999999", inf},
        NumberCase{"underflow", "1e-400", 0.0},
        NumberCase{"correct_rounding", "0.1000000000000000055511151231257827", 0.1},
        NumberCase{"many_digits", "3.14159265358979323846264338327950288", 3.141592653589793},
        // Texts that cannot be read.
        NumberCase{"empty", "", std::nullopt}, NumberCase{"blanks_only", "   ", std::nullopt},
        NumberCase{"comma", "0,5", std::nullopt}, NumberCase{"letters", "abc", std::nullopt},
        NumberCase{"hexadecimal", "0x10", std::nullopt},
        NumberCase{"hex_float", "0x1p3", std::nullopt}, NumberCase{"sign_only", "-", std::nullopt},
        NumberCase{"point_only", ".", std::nullopt}, NumberCase{"two_signs", "+-1", std::nullopt},
        NumberCase{"double_underscore", "1__000", std::nullopt},
        NumberCase{"leading_underscore", "_1", std::nullopt},
        NumberCase{"trailing_underscore", "1_", std::nullopt},
        NumberCase{"underscore_before_point", "1_.5", std::nullopt},
        NumberCase{"underscore_after_point", "1._5", std::nullopt},
        NumberCase{"underscore_before_exponent", "1_e5", std::nullopt},
        NumberCase{"exponent_without_digits", "1e", std::nullopt},
        NumberCase{"exponent_sign_only", "1e+", std::nullopt},
        NumberCase{"exponent_only", "e5", std::nullopt},
        NumberCase{"inner_blank", "1 000", std::nullopt},
        NumberCase{"zero_width_space", "\u200b1", std::nullopt},
        NumberCase{"byte_order_mark", "\ufeff1", std::nullopt},
        NumberCase{"partial_word", "infin", std::nullopt},
        NumberCase{"superscript_digit", "\u00b2", std::nullopt},
        NumberCase{"roman_numeral", "\u2167", std::nullopt},
        NumberCase{"invalid_utf8",
                   "\xff"
                   "1",
                   std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

// The expected results of both readers for one text. The fallbacks differ, 0.7 for the interval
// and 60.0 for the threshold, so "abc" gives 0.7 and 60.0.
struct FallbackCase {
    const char* text;
    double interval;
    double threshold;
};

class Fallbacks : public testing::TestWithParam<FallbackCase> {};

// The cases accept a finite interval above zero and a threshold from 0 to 100 with both ends
// included. Thus "0" falls back as an interval but stands as a threshold, and "100.0001" does the
// opposite.
TEST_P(Fallbacks, ApplyOutsideTheAcceptedRange) {
    EXPECT_EQ(read_interval(GetParam().text), GetParam().interval) << GetParam().text;
    EXPECT_EQ(read_threshold(GetParam().text), GetParam().threshold) << GetParam().text;
}

// Several cases sit on an edge: 5e-324 is the smallest positive double and still counts as an
// interval, and 1e300 is large but finite. "1e400" is read as infinity, so both readers fall back.
INSTANTIATE_TEST_SUITE_P(
    Cases, Fallbacks,
    testing::Values(FallbackCase{"0", 0.7, 0.0}, FallbackCase{"-1", 0.7, 60.0},
                    FallbackCase{"abc", 0.7, 60.0}, FallbackCase{"0,5", 0.7, 60.0},
                    FallbackCase{"2", 2.0, 2.0}, FallbackCase{".5", 0.5, 0.5},
                    FallbackCase{" 2 ", 2.0, 2.0}, FallbackCase{"100", 100.0, 100.0},
                    FallbackCase{"100.0001", 100.0001, 60.0}, FallbackCase{"150", 150.0, 60.0},
                    FallbackCase{"-5", 0.7, 60.0}, FallbackCase{"-0", 0.7, -0.0},
                    FallbackCase{"5e-324", 5e-324, 5e-324}, FallbackCase{"inf", 0.7, 60.0},
                    FallbackCase{"nan", 0.7, 60.0}, FallbackCase{"1e400", 0.7, 60.0},
                    FallbackCase{"1e300", 1e300, 60.0}));

}  // namespace
}  // namespace scan
