#include "scan/region_image.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/preparation_steps.h"

// The program's preparation is compared with its steps taken one at a time (the oracle in
// support/preparation_steps), and the steps with worked examples of their definitions.
namespace scan {
namespace {

using testing_support::crop_image;
using testing_support::enhance_contrast;
using testing_support::enhance_sharpness;
using testing_support::enlarge_image;
using testing_support::sharpen;

using Rgb = std::array<int, 3>;

// A tiny image from rows of RGB values.
Image image_of(const std::vector<std::vector<Rgb>>& rows) {
    Image image = make_image(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            const Rgb& c = rows[y][x];
            pixSetRGBPixel(image.get(), static_cast<int>(x), static_cast<int>(y), c[0], c[1], c[2]);
        }
    }
    return image;
}

Image grey_image(const std::vector<std::vector<int>>& rows) {
    std::vector<std::vector<Rgb>> rgb;
    for (const auto& row : rows) {
        rgb.emplace_back();
        for (int v : row) {
            rgb.back().push_back({v, v, v});
        }
    }
    return image_of(rgb);
}

Rgb at(const Image& image, int x, int y) {
    int r = 0, g = 0, b = 0;
    pixGetRGBPixel(image.get(), x, y, &r, &g, &b);
    return {r, g, b};
}

int grey_at(const Image& image, int x, int y) {
    const Rgb c = at(image, x, y);
    EXPECT_EQ(c[0], c[1]);
    EXPECT_EQ(c[1], c[2]);
    return c[0];
}

TEST(RegionImage, TenByTenRegionBecomesThirtyByThirty) {
    const Image screen = make_image(100, 80);
    const Image prepared = prepare_region_image(screen.get(), {20, 30, 10, 10});
    EXPECT_EQ(pixGetWidth(prepared.get()), 30);
    EXPECT_EQ(pixGetHeight(prepared.get()), 30);
}

TEST(RegionImage, RegionNotOnTheScreenIsRefused) {
    const Image screen = make_image(100, 80);
    for (const Region& region : std::vector<Region>{
             {-1, 0, 10, 10}, {0, -1, 10, 10}, {91, 0, 10, 10}, {0, 71, 10, 10}, {0, 0, 0, 10}}) {
        EXPECT_THROW(prepare_region_image(screen.get(), region), std::runtime_error)
            << region.x << "," << region.y << " " << region.width << "x" << region.height;
    }
}

TEST(RegionImage, CropStartsAtTheRegionsTopLeftPixel) {
    Image screen = make_image(40, 30);
    pixSetRGBPixel(screen.get(), 20, 10, 1, 2, 3);
    pixSetRGBPixel(screen.get(), 24, 12, 7, 8, 9);        // the region's last pixel
    pixSetRGBPixel(screen.get(), 25, 12, 250, 250, 250);  // just outside
    const Image cropped = crop_image(screen.get(), {20, 10, 5, 3});
    ASSERT_EQ(pixGetWidth(cropped.get()), 5);
    ASSERT_EQ(pixGetHeight(cropped.get()), 3);
    EXPECT_EQ(at(cropped, 0, 0), (Rgb{1, 2, 3}));
    EXPECT_EQ(at(cropped, 4, 2), (Rgb{7, 8, 9}));
}

TEST(RegionImage, EnlargementInterpolatesBetweenPixels) {
    const Image image = grey_image({{0, 90}, {0, 90}});
    const Image enlarged = enlarge_image(image.get(), 3);
    ASSERT_EQ(pixGetWidth(enlarged.get()), 6);
    ASSERT_EQ(pixGetHeight(enlarged.get()), 6);
    EXPECT_EQ(grey_at(enlarged, 0, 0), 0);
    EXPECT_EQ(grey_at(enlarged, 5, 5), 90);
    // Values in between, rising from left to right: interpolated, not repeated.
    int previous = -1;
    for (int x = 0; x < 6; ++x) {
        const int value = grey_at(enlarged, x, 3);
        EXPECT_GE(value, previous);
        previous = value;
    }
    EXPECT_GT(grey_at(enlarged, 1, 3), 0);
    EXPECT_LT(grey_at(enlarged, 2, 3), 90);
}

// A reproducible image of random colours.
Image random_image(int width, int height, unsigned seed) {
    Image image = make_image(width, height);
    unsigned state = seed;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0xff);
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixSetRGBPixel(image.get(), x, y, next(), next(), next());
        }
    }
    return image;
}

// Where two images first differ in size or colour; empty if they do not.
std::string first_difference(const Image& a, const Image& b) {
    const auto width = static_cast<int>(pixGetWidth(a.get()));
    const auto height = static_cast<int>(pixGetHeight(a.get()));
    if (width != static_cast<int>(pixGetWidth(b.get())) ||
        height != static_cast<int>(pixGetHeight(b.get()))) {
        return "the sizes differ";
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb p = at(a, x, y), q = at(b, x, y);
            if (p != q) {
                return "at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                       std::to_string(p[0]) + " " + std::to_string(p[1]) + " " +
                       std::to_string(p[2]) + " against " + std::to_string(q[0]) + " " +
                       std::to_string(q[1]) + " " + std::to_string(q[2]);
            }
        }
    }
    return {};
}

// Every size from 1x1 up to 24x5.
std::vector<std::pair<int, int>> many_sizes() {
    std::vector<std::pair<int, int>> sizes;
    for (int width = 1; width <= 24; ++width) {
        for (int height = 1; height <= 5; ++height) {
            sizes.emplace_back(width, height);
        }
    }
    return sizes;
}

TEST(RegionImage, EnlargementIsLeptonicasLinearInterpolationToTheBit) {
    std::vector<std::pair<int, int>> sizes{{1, 1},   {2, 1},     {1, 3},    {7, 5},
                                           {10, 10}, {400, 200}, {1920, 2}, {3, 1080}};
    const auto more = many_sizes();
    sizes.insert(sizes.end(), more.begin(), more.end());
    // The largest screen a display server can describe (16-bit sizes), across and down:
    // every position of an enlarged column and row that a region can have.
    sizes.insert(sizes.end(), {{65535, 1}, {1, 65535}});
    for (const auto& [width, height] : sizes) {
        const Image image = random_image(width, height, static_cast<unsigned>(width * 31 + height));
        const Image ours = enlarge_image(image.get(), 3);
        const Image theirs{pixScaleLI(image.get(), 3.f, 3.f)};
        EXPECT_EQ(first_difference(ours, theirs), "") << width << "x" << height;
    }
}

// The preparation must give what the steps give one by one: on thin regions, at the
// screen's edges, and on rows long and short.
TEST(RegionImage, PreparationIsTheStepsInOrder) {
    struct Case {
        int screen_width, screen_height;
        Region region;
    };
    for (const Case& c : std::vector<Case>{{120, 90, {13, 21, 40, 30}},
                                           {120, 90, {0, 0, 120, 90}},
                                           {120, 90, {119, 89, 1, 1}},
                                           {120, 90, {5, 5, 1, 7}},
                                           {120, 90, {5, 5, 7, 1}},
                                           {120, 90, {60, 3, 2, 2}},
                                           {800, 400, {33, 17, 400, 200}},
                                           {5600, 3, {10, 0, 5500, 3}},
                                           {120, 90, {100, 70, 20, 20}},
                                           {120, 90, {0, 79, 17, 11}},
                                           {120, 90, {103, 0, 17, 9}},
                                           {120, 90, {0, 0, 1, 90}},
                                           {120, 90, {0, 89, 120, 1}}}) {
        const Image screen = random_image(c.screen_width, c.screen_height,
                                          static_cast<unsigned>(c.region.width + c.region.x));
        EXPECT_EQ(first_difference(prepare_region_image(screen.get(), c.region),
                                   testing_support::prepare_step_by_step(screen.get(), c.region)),
                  "")
            << c.region.x << "," << c.region.y << " " << c.region.width << "x" << c.region.height;
    }
}

// Every width and height up to a few dozen, at the screen's top-left and bottom-right
// corners and inside it: the preparation works on rows of a region's enlarged columns
// grouped by their place between two source columns, and on parts of rows at a time.
TEST(RegionImage, PreparationIsTheStepsInOrderAtManySizes) {
    const Image screen = random_image(1930, 1090, 11);
    for (const auto& [width, height] : many_sizes()) {
        for (const auto& [x, y] :
             {std::pair{0, 0}, std::pair{1930 - width, 1090 - height}, std::pair{5, 3}}) {
            const Region region{x, y, width, height};
            EXPECT_EQ(first_difference(prepare_region_image(screen.get(), region),
                                       testing_support::prepare_step_by_step(screen.get(), region)),
                      "")
                << x << "," << y << " " << width << "x" << height;
        }
    }
}

// The largest screens a display server can describe, one pixel high or wide: every
// position of an enlarged column and row a region can have.
TEST(RegionImage, PreparationIsTheStepsInOrderOnTheLargestScreens) {
    for (const auto& [width, height] : {std::pair{65535, 1}, std::pair{1, 65535}}) {
        const Image screen = random_image(width, height, 3);
        const Region region{0, 0, width, height};
        EXPECT_EQ(first_difference(prepare_region_image(screen.get(), region),
                                   testing_support::prepare_step_by_step(screen.get(), region)),
                  "")
            << width << "x" << height;
    }
}

// Regions of one grey with a small square of another, whose contrast shows the mean: the
// sums for the mean at their largest (white), at none (black), and in between, on rows
// long and short.
TEST(RegionImage, PreparationIsTheStepsInOrderOnNearlyFlatRegions) {
    for (const int grey : {255, 0, 128}) {
        Image screen = make_image(700, 12);
        pixSetAllArbitrary(screen.get(), rgb_pixel(grey, grey, grey));
        const int other = (grey + 100) % 256;
        for (int y = 4; y < 8; ++y) {
            for (int x = 5; x < 11; ++x) {
                pixSetRGBPixel(screen.get(), x, y, other, other / 2, other);
            }
        }
        for (const Region& region : std::vector<Region>{{0, 0, 700, 12}, {3, 3, 17, 5}}) {
            EXPECT_EQ(first_difference(prepare_region_image(screen.get(), region),
                                       testing_support::prepare_step_by_step(screen.get(), region)),
                      "")
                << "grey " << grey << ", " << region.width << "x" << region.height;
        }
    }
}

TEST(RegionImage, ContrastBlendsEveryChannelWithTheRoundedMeanGrey) {
    // Greys 116.30 and 150.71: mean 133.505, rounded to 134.
    Image image = image_of({{{100, 120, 140}, {160, 150, 130}}});
    enhance_contrast(image.get(), 1.5);
    EXPECT_EQ(at(image, 0, 0), (Rgb{83, 113, 143}));  // 134 + 1.5 (v - 134)
    EXPECT_EQ(at(image, 1, 0), (Rgb{173, 158, 128}));
}

TEST(RegionImage, ContrastClampsAndCutsToAnInteger) {
    // Mean 150.5 rounds to 151: 151 + 1.5 * 49 = 224.5 is cut to 224.
    Image image = grey_image({{101, 200}});
    enhance_contrast(image.get(), 1.5);
    EXPECT_EQ(grey_at(image, 0, 0), 76);
    EXPECT_EQ(grey_at(image, 1, 0), 224);

    // A factor that is not a whole number of 256ths: 151 + 1.3 * 49 = 214.7, cut to 214.
    Image odd = grey_image({{101, 200}});
    enhance_contrast(odd.get(), 1.3);
    EXPECT_EQ(grey_at(odd, 0, 0), 86);
    EXPECT_EQ(grey_at(odd, 1, 0), 214);

    Image extremes = image_of({{{10, 20, 30}, {250, 240, 230}}});
    enhance_contrast(extremes.get(), 1.5);
    EXPECT_EQ(at(extremes, 0, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(extremes, 1, 0), (Rgb{255, 255, 255}));
}

struct FilterCase {
    const char* name;
    int centre;
    int neighbours;
    int sharpness;  // after enhance_sharpness(2.0)
};

class Sharpness : public testing::TestWithParam<FilterCase> {};

TEST_P(Sharpness, BlendsWithTheSmoothedImage) {
    const FilterCase& c = GetParam();
    const int n = c.neighbours;
    Image image = grey_image({{n, n, n}, {n, c.centre, n}, {n, n, n}});
    enhance_sharpness(image.get(), 2.0);
    EXPECT_EQ(grey_at(image, 1, 1), c.sharpness);
    EXPECT_EQ(grey_at(image, 0, 0), n);  // the border stays
    EXPECT_EQ(grey_at(image, 2, 1), n);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Sharpness,
    testing::Values(
        // smooth = (5 c + 8 n) / 13 rounded; out = smooth + 2 (c - smooth)
        FilterCase{"darker_centre", 100, 200, 38},    // smooth 161.5 -> 162; 162 - 124
        FilterCase{"lighter_centre", 120, 100, 132},  // smooth 107.7 -> 108; 108 + 24
        FilterCase{"clamped", 200, 100, 255},         // smooth 138; 138 + 124
        FilterCase{"flat", 77, 77, 77}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Sharpen, WeighsTheCentreAgainstItsNeighbours) {
    // 32 * 100 - 2 * (7 * 110 + 114) = 1432; / 16 = 89.5, rounded to 90.
    Image image = grey_image({{110, 110, 110}, {110, 100, 110}, {110, 110, 114}});
    sharpen(image.get());
    EXPECT_EQ(grey_at(image, 1, 1), 90);
    EXPECT_EQ(grey_at(image, 2, 2), 114);

    Image dark = grey_image({{100, 100, 100}, {100, 0, 100}, {100, 100, 100}});
    sharpen(dark.get());
    EXPECT_EQ(grey_at(dark, 1, 1), 0);

    Image light = grey_image({{0, 0, 0}, {0, 255, 0}, {0, 0, 0}});
    sharpen(light.get());
    EXPECT_EQ(grey_at(light, 1, 1), 255);
}

TEST(Sharpen, ReadsTheOriginalNeighboursNotFilteredOnes) {
    Image image = grey_image({{100, 100, 100, 100}, {100, 200, 100, 100}, {100, 100, 100, 100}});
    sharpen(image.get());
    EXPECT_EQ(grey_at(image, 1, 1), 255);  // 32 * 200 - 1600 = 4800 / 16 = 300
    // 32 * 100 - 2 * (7 * 100 + 200) = 1400 -> 88 (with a filtered 255 it would be 81).
    EXPECT_EQ(grey_at(image, 2, 1), 88);
}

TEST(Sharpen, ColourChannelsAreFilteredApart) {
    Image image = image_of({{{0, 50, 90}, {0, 50, 90}, {0, 50, 90}},
                            {{0, 50, 90}, {100, 50, 80}, {0, 50, 90}},
                            {{0, 50, 90}, {0, 50, 90}, {0, 50, 90}}});
    sharpen(image.get());
    // red: 3200 / 16 = 200; green: flat; blue: (2560 - 1440 + 8) / 16 = 70
    EXPECT_EQ(at(image, 1, 1), (Rgb{200, 50, 70}));
}

}  // namespace
}  // namespace scan
