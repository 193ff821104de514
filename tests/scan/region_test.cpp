/*
 * Checks how a rectangle is cut down to the part of it that is on the screen, and how the centre
 * of a word box in an enlarged image of a region maps back to a screen point. The centre tests
 * pass the box separately from the reading, which supplies the origin and the scale.
 */
#include "scan/region.h"

#include <gtest/gtest.h>

#include "scan/read_screen.h"
#include "scan/region_image.h"

namespace scan {
namespace {

struct ClipCase {
    const char* name;
    Region region;
    // Empty when no pixel of the region is on the screen. Otherwise the size shrinks with the cut:
    // {-5, -8, 20, 20} loses 5 columns and 8 rows and becomes {0, 0, 15, 12}.
    std::optional<Region> expected;
};

class ClipRegion : public testing::TestWithParam<ClipCase> {};

TEST_P(ClipRegion, KeepsThePartOnA1920By1080Screen) {
    EXPECT_EQ(clip_region(GetParam().region, 1920, 1080), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClipRegion,
    testing::Values(
        ClipCase{"inside", {100, 200, 50, 40}, Region{100, 200, 50, 40}},
        ClipCase{"whole_screen", {0, 0, 1920, 1080}, Region{0, 0, 1920, 1080}},
        ClipCase{"past_right_and_bottom", {1900, 1070, 100, 100}, Region{1900, 1070, 20, 10}},
        ClipCase{"past_left_and_top", {-5, -8, 20, 20}, Region{0, 0, 15, 12}},
        ClipCase{"right_of_screen", {1920, 10, 50, 50}, std::nullopt},
        ClipCase{"below_screen", {10, 2000, 50, 50}, std::nullopt},
        ClipCase{"huge_does_not_wrap", {2147483000, 0, 2147483000, 10}, std::nullopt},
        ClipCase{"empty", {10, 10, 0, 0}, std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

ScreenReading reading_at(int x, int y, int scale) {
    return ScreenReading{{}, x, y, scale};
}

TEST(WordCentre, WholeScreenKeepsTheCentre) {
    // left 10, width 5: 10 + 5 / 2 = 12.
    EXPECT_EQ(word_centre_on_screen({"a", 90, 10, 20, 5, 9}, reading_at(0, 0, 1)),
              (ScreenPoint{12, 24}));
}

TEST(WordCentre, RegionMapsBackThroughTheEnlargement) {
    // Region (100, 200, 50, 40): the box 30, 12, 31 x 16 has its centre at (45, 20) in the
    // enlarged image, which is (15, 6) in the region.
    EXPECT_EQ(word_centre_on_screen({"a", 90, 30, 12, 31, 16}, reading_at(100, 200, 3)),
              (ScreenPoint{115, 206}));
}

TEST(WordCentre, EveryPixelOfATenByTenRegionMapsInsideIt) {
    const ScreenReading reading = reading_at(300, 400, region_scale);
    // A box of zero size has its centre at p itself. The divisor 3 below matches a region_scale of
    // 3: p then ends at 29, and 29 / 3 = 9 gives the last column, 309.
    for (int p = 0; p < 10 * region_scale; ++p) {
        const ScreenPoint at = word_centre_on_screen({"a", 90, p, p, 0, 0}, reading);
        EXPECT_GE(at.x, 300);
        EXPECT_LE(at.x, 309);
        EXPECT_EQ(at.x - 300, p / 3);
        EXPECT_EQ(at.y - 400, p / 3);
    }
}

}  // namespace
}  // namespace scan
