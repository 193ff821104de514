/*
 * Checks the conversion between UTF-8 bytes and code points in both directions. Decoding does not
 * stop at bad input: it puts U+FFFD in place of each ill-formed part, goes on, and reports through
 * a flag whether the input was well formed.
 */
#include "scan/utf8.h"

#include <gtest/gtest.h>

namespace scan {
namespace {

struct DecodeCase {
    const char* name;
    std::string_view utf8;
    std::u32string text;
    bool well_formed;
};

class DecodeUtf8 : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeUtf8, GivesCodePointsAndOneReplacementPerIllFormedPart) {
    // Starts as the opposite of the expected value, so a decoder that leaves the flag unset fails
    // in every case.
    bool well_formed = !GetParam().well_formed;
    EXPECT_EQ(decode_utf8(GetParam().utf8, well_formed), GetParam().text);
    EXPECT_EQ(well_formed, GetParam().well_formed);
}

// A sequence that starts correctly but is cut short gives one U+FFFD, so "\xe2\x82" counts once.
// Bytes that cannot form such a start count one by one: "\xc0\xaf" gives two and the surrogate
// "\xed\xa0\x80" three.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeUtf8,
    testing::Values(
        DecodeCase{"empty", "", U"", true},
        DecodeCase{"every_length", "a\u0436\u20ac\U0001F600", U"a\u0436\u20ac\U0001F600", true},
        DecodeCase{"byte_order_mark_kept", "\ufeff1", U"\ufeff1", true},
        DecodeCase{"lone_continuation", "\x80", U"\ufffd", false},
        DecodeCase{"cut_short_at_the_end", "\xe2\x82", U"\ufffd", false},
        DecodeCase{"cut_short_before_a_letter",
                   "\xf0\x9f\x98"
                   "A",
                   U"\ufffdA", false},
        DecodeCase{"overlong", "\xc0\xaf", U"\ufffd\ufffd", false},
        DecodeCase{"surrogate", "\xed\xa0\x80", U"\ufffd\ufffd\ufffd", false},
        DecodeCase{"beyond_the_last_code_point", "\xf4\x90\x80\x80", U"\ufffd\ufffd\ufffd\ufffd",
                   false},
        // The example of Unicode's chapter on conformance.
        DecodeCase{"unicode_example", "\x61\xf1\x80\x80\xe1\x80\xc2\x62\x80\x63\x80\xbf\x64",
                   U"a\ufffd\ufffd\ufffdb\ufffdc\ufffd\ufffdd", false}),
    [](const auto& test) { return std::string(test.param.name); });

// The first four characters take 1, 2, 3 and 4 bytes. The final U+FEFF must be written like any
// other character.
TEST(EncodeUtf8, WritesEveryLength) {
    EXPECT_EQ(encode_utf8(U"a\u0436\u20ac\U0001F600\ufeff"), "a\u0436\u20ac\U0001F600\ufeff");
    EXPECT_EQ(encode_utf8(U""), "");
}

}  // namespace
}  // namespace scan
