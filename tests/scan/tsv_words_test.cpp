/*
 * Checks that tab-separated text becomes a table of words with their confidence and box, that
 * empty text gives an empty table, and that a broken word row throws.
 */
#include "support/tsv_words.h"

#include <gtest/gtest.h>

namespace testing_support {

using scan::WordRow;
using scan::WordTable;
namespace {

TEST(TsvWords, KeepsWordRowsInOrderWithTheirFractions) {
    const std::string tsv =
        "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf"
        "\ttext\n"
        "1\t1\t0\t0\t0\t0\t0\t0\t1920\t1080\t-1\t\n"
        "4\t1\t1\t1\t1\t0\t30\t12\t200\t16\t-1\t\n"
        "5\t1\t1\t1\t1\t1\t30\t12\t91\t16\t96.541679\tПропустить\n"
        "5\t1\t1\t1\t1\t2\t130\t12\t40\t16\t0\t«да»\n";
    const WordTable words = parse_tsv_words(tsv);
    // Only the two rows of level 5 are words; the header and the rows of levels 1 and 4 are
    // skipped. A confidence of 0 does not drop a word.
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0], (WordRow{"Пропустить", 96.541679, 30, 12, 91, 16}));
    EXPECT_EQ(words[1], (WordRow{"«да»", 0, 130, 12, 40, 16}));
}

TEST(TsvWords, EmptyTextHasNoWords) {
    EXPECT_TRUE(parse_tsv_words("").empty());
}

TEST(TsvWords, MalformedWordRowIsAnError) {
    // The first row ends after its top value; the second has x where the left position must be a
    // number.
    EXPECT_THROW(parse_tsv_words("5\t1\t1\t1\t1\t1\t30\t12\n"), std::runtime_error);
    EXPECT_THROW(parse_tsv_words("5\t1\t1\t1\t1\t1\tx\t12\t91\t16\t96\tword\n"),
                 std::runtime_error);
}

}  // namespace
}  // namespace testing_support
