/*
 * Checks how monitors are placed on one pixel grid and how points travel between that grid and the
 * logical layout. A table of layouts feeds two parameterised tests: one compares areas and bounds,
 * the other takes points to the layout and back. The plain tests at the end cover points that no
 * monitor shows and fractional logical positions.
 */
#include "platform/monitor_grid.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct LayoutCase {
    const char* name;
    // Each entry is a name, the logical position and size, then the size in pixels: 1920, 1080,
    // 3840, 2160 is a monitor at scale 2.
    std::vector<MonitorLayout> monitors;
    std::vector<scan::Region> areas;  // expected, in the same order
    // The rectangle around the areas: in mixed_scale it is 3840 + 2560 = 6400 wide and as high as
    // the taller one, 1440.
    scan::Region bounds;
};

class MonitorGrid : public testing::TestWithParam<LayoutCase> {};

TEST_P(MonitorGrid, PlacesEachMonitorWithItsOwnPixelsAndNoOverlap) {
    const auto placed = place_on_grid(GetParam().monitors);
    // Has to stop the test on a mismatch, since the loop indexes both lists.
    ASSERT_EQ(placed.size(), GetParam().areas.size());
    for (std::size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(placed[i].area, GetParam().areas[i]) << placed[i].layout.name;
    }
    EXPECT_EQ(grid_bounds(placed), GetParam().bounds);
}

TEST_P(MonitorGrid, LayoutAndGridAgreeOnEveryCorner) {
    const auto placed = place_on_grid(GetParam().monitors);
    for (const GridMonitor& monitor : placed) {
        const scan::Region& a = monitor.area;
        // The four corner pixels and the middle. The last column is x + width - 1: in
        // side_by_side, 1919 is still A's and 1920 is B's.
        for (const scan::ScreenPoint corner : {scan::ScreenPoint{a.x, a.y},
                                               {a.x + a.width - 1, a.y},
                                               {a.x, a.y + a.height - 1},
                                               {a.x + a.width - 1, a.y + a.height - 1},
                                               {a.x + a.width / 2, a.y + a.height / 2}}) {
            const auto at = to_layout(placed, corner);
            ASSERT_TRUE(at.has_value()) << monitor.layout.name;
            // Compared by address: the result points into `placed`, which therefore has to outlive
            // it.
            EXPECT_EQ(at->monitor, &monitor);
            // A window covering the monitor gets the position from its own corner.
            const scan::ScreenPoint back = to_grid(*at->monitor, at->x - monitor.layout.logical_x,
                                                   at->y - monitor.layout.logical_y);
            EXPECT_EQ(back, corner) << monitor.layout.name;
        }
    }
}

// In negative_origin the grid starts at the leftmost and topmost edges of the layout, so A moves
// from -1280, -200 to 0, 0 and B from 0, 0 to 1280, 200.
INSTANTIATE_TEST_SUITE_P(
    Layouts, MonitorGrid,
    testing::Values(
        LayoutCase{
            "one", {{"A", 0, 0, 1920, 1080, 1920, 1080}}, {{0, 0, 1920, 1080}}, {0, 0, 1920, 1080}},
        LayoutCase{"side_by_side",
                   {{"A", 0, 0, 1920, 1080, 1920, 1080}, {"B", 1920, 0, 1280, 1024, 1280, 1024}},
                   {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}},
                   {0, 0, 3200, 1080}},
        LayoutCase{"scale_2",
                   {{"A", 0, 0, 1920, 1080, 3840, 2160}},
                   {{0, 0, 3840, 2160}},
                   {0, 0, 3840, 2160}},
        // The denser monitor sets the grid: the other keeps its pixels at its place times 2.
        LayoutCase{"mixed_scale",
                   {{"A", 0, 0, 1920, 1080, 1920, 1080}, {"B", 1920, 0, 1280, 720, 2560, 1440}},
                   {{0, 0, 1920, 1080}, {3840, 0, 2560, 1440}},
                   {0, 0, 6400, 1440}},
        // A layout that starts left of and above the origin.
        LayoutCase{
            "negative_origin",
            {{"A", -1280, -200, 1280, 1024, 1280, 1024}, {"B", 0, 0, 1920, 1080, 1920, 1080}},
            {{0, 0, 1280, 1024}, {1280, 200, 1920, 1080}},
            {0, 0, 3200, 1280}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(MonitorGridPoints, NoMonitorShowsTheDeadArea) {
    const auto placed = place_on_grid(
        {{"A", 0, 0, 1920, 1080, 1920, 1080}, {"B", 1920, 0, 1280, 1024, 1280, 1024}});
    // B ends at row 1023 while A goes on to 1079, so this point is within the bounds but below B.
    // The next two are one column past the right edge and one before the left.
    EXPECT_FALSE(to_layout(placed, {2000, 1050}).has_value());
    EXPECT_FALSE(to_layout(placed, {3200, 0}).has_value());
    EXPECT_FALSE(to_layout(placed, {-1, 0}).has_value());
}

TEST(MonitorGridPoints, HalfLogicalUnitsReachEveryPixelAtScale2) {
    const auto placed = place_on_grid({{"A", 0, 0, 1920, 1080, 3840, 2160}});
    // Two pixels share a logical unit here, so whole units reach even pixels only; 500.5 * 2 gives
    // the odd 1001.
    EXPECT_EQ(to_grid(placed[0], 500.5, 250.0), (scan::ScreenPoint{1001, 500}));
    EXPECT_EQ(to_grid(placed[0], 500.0, 250.5), (scan::ScreenPoint{1000, 501}));
    const auto at = to_layout(placed, {1001, 501});
    ASSERT_TRUE(at.has_value());
    // (1001 + 0.5) / 2 = 500.75, and likewise (501 + 0.5) / 2 = 250.75 below.
    EXPECT_DOUBLE_EQ(at->x, 500.75);  // the pixel's centre
    EXPECT_DOUBLE_EQ(at->y, 250.75);
}

}  // namespace
}  // namespace platform
