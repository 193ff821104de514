#include "platform/portal/monitor_streams.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// A frame whose every pixel tells where it is: red the stream, green x, blue y.
QImage telling_frame(int stream, int width, int height) {
    QImage frame(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            frame.setPixel(x, y, qRgb(100 + stream, x, y));
        }
    }
    return frame;
}

struct Shown {
    int stream;  // -1: no monitor, black
    int x = 0;
    int y = 0;
};

struct StreamsCase {
    const char* name;
    std::vector<StreamPlace> places;
    std::vector<QSize> frames;        // in the places' order
    std::vector<scan::Region> areas;  // expected on the grid
    // Grid points and what shows there.
    std::vector<std::pair<scan::ScreenPoint, Shown>> points;
};

class MonitorStreamsLayout : public testing::TestWithParam<StreamsCase> {
  protected:
    MonitorStreams streams{GetParam().places};

    void SetUp() override {
        for (std::size_t i = 0; i < GetParam().frames.size(); ++i) {
            const QSize size = GetParam().frames[i];
            streams.set_frame(i, telling_frame(static_cast<int>(i), size.width(), size.height()));
        }
    }
};

TEST_P(MonitorStreamsLayout, PlacesEveryFrameWithAllItsPixels) {
    const std::vector<GridMonitor> grid = streams.grid();
    ASSERT_EQ(grid.size(), GetParam().areas.size());
    for (std::size_t i = 0; i < grid.size(); ++i) {
        EXPECT_EQ(grid[i].area, GetParam().areas[i]) << "stream " << i;
    }
}

TEST_P(MonitorStreamsLayout, CaptureShowsEachFramesPixelsWhereTheGridPutsThem) {
    const scan::Image screen = streams.capture_area(streams.screen_area());
    const QImage composed = streams.compose();
    for (const auto& [point, shown] : GetParam().points) {
        SCOPED_TRACE(testing::Message() << point.x << "," << point.y);
        const QRgb expected =
            shown.stream < 0 ? qRgb(0, 0, 0) : qRgb(100 + shown.stream, shown.x, shown.y);
        l_uint32 pixel = 0;
        pixGetPixel(screen.get(), point.x, point.y, &pixel);
        // Every byte, alpha's too: the engine reads nothing in an image with a pixel of
        // alpha 0 anywhere.
        EXPECT_EQ(pixel, scan::rgb_pixel(qRed(expected), qGreen(expected), qBlue(expected)));
        EXPECT_EQ(composed.pixel(point.x, point.y), expected);
    }
}

TEST_P(MonitorStreamsLayout, ClicksGoToTheStreamThatShowsThePointInItsFramePixels) {
    if (!streams.placed_by_portal()) {
        GTEST_SKIP() << "a portal that says no positions is clicked its own way (ClicksOnKde)";
    }
    for (const auto& [point, shown] : GetParam().points) {
        SCOPED_TRACE(testing::Message() << point.x << "," << point.y);
        const std::optional<StreamTarget> target = streams.target_of(point);
        if (shown.stream < 0) {
            EXPECT_FALSE(target.has_value());
            continue;
        }
        ASSERT_TRUE(target.has_value());
        EXPECT_EQ(target->node_id,
                  GetParam().places[static_cast<std::size_t>(shown.stream)].node_id);
        EXPECT_EQ(target->x, shown.x);
        EXPECT_EQ(target->y, shown.y);
    }
}

TEST_P(MonitorStreamsLayout, PartsOfTheScreenMatchTheWhole) {
    const scan::Region whole = streams.screen_area();
    const scan::Image screen = streams.capture_area(whole);
    // Across the monitors' edges, from an odd corner.
    const scan::Region part{whole.width / 3, 1, whole.width / 2, whole.height - 2};
    const scan::Image piece = streams.capture_area(part);
    for (int y = 0; y < part.height; ++y) {
        for (int x = 0; x < part.width; ++x) {
            l_uint32 expected = 0, got = 0;
            pixGetPixel(screen.get(), part.x + x, part.y + y, &expected);
            pixGetPixel(piece.get(), x, y, &got);
            ASSERT_EQ(got, expected) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, MonitorStreamsLayout,
    testing::Values(
        // The streams' sizes are the monitors' pixels (GNOME's default layout).
        StreamsCase{"side_by_side",
                    {{41, QRect(0, 0, 40, 30)}, {42, QRect(40, 0, 20, 24)}},
                    {{40, 30}, {20, 24}},
                    {{0, 0, 40, 30}, {40, 0, 20, 24}},
                    {{{0, 0}, {0, 0, 0}},
                     {{39, 29}, {0, 39, 29}},
                     {{40, 0}, {1, 0, 0}},
                     {{59, 23}, {1, 19, 23}},
                     {{45, 27}, {-1}}}},
        // Listed right to left, the left one above the top of the other.
        StreamsCase{"negative_positions",
                    {{7, QRect(0, 0, 30, 20)}, {8, QRect(-20, -10, 20, 20)}},
                    {{30, 20}, {20, 20}},
                    {{20, 10, 30, 20}, {0, 0, 20, 20}},
                    {{{20, 10}, {0, 0, 0}},
                     {{19, 19}, {1, 19, 19}},
                     {{25, 5}, {-1}},
                     {{49, 29}, {0, 29, 19}}}},
        // Sizes in logical pixels with a frame of twice as many (mutter's scaled layout):
        // each keeps its pixels, the other placed at its position times 2.
        StreamsCase{"scale_2_logical",
                    {{3, QRect(0, 0, 16, 10)}, {4, QRect(16, 0, 24, 20)}},
                    {{32, 20}, {24, 20}},
                    {{0, 0, 32, 20}, {32, 0, 24, 20}},
                    {{{31, 19}, {0, 31, 19}}, {{32, 0}, {1, 0, 0}}, {{55, 19}, {1, 23, 19}}}},
        // A portal that does not tell where the monitors are: side by side as listed.
        StreamsCase{"no_positions",
                    {{5, std::nullopt}, {6, std::nullopt}},
                    {{10, 12}, {14, 8}},
                    {{0, 0, 10, 12}, {10, 0, 14, 8}},
                    {{{9, 11}, {0, 9, 11}}, {{10, 7}, {1, 0, 7}}, {{12, 9}, {-1}}}}),
    [](const testing::TestParamInfo<StreamsCase>& param) { return std::string(param.param.name); });

TEST(MonitorStreams, WaitsForAFrameFromEveryStream) {
    MonitorStreams streams({{1, QRect(0, 0, 10, 10)}, {2, QRect(10, 0, 10, 10)}});
    EXPECT_FALSE(streams.every_stream_has_a_frame());
    streams.set_frame(1, telling_frame(1, 10, 10));
    EXPECT_FALSE(streams.every_stream_has_a_frame());
    // Until then a stream counts its layout size: the grid is not empty.
    EXPECT_EQ(streams.screen_area(), (scan::Region{0, 0, 20, 10}));
    streams.set_frame(0, telling_frame(0, 10, 10));
    EXPECT_TRUE(streams.every_stream_has_a_frame());
}

TEST(MonitorStreams, ANewFrameOfAnotherSizeMovesTheMonitorsAfterIt) {
    MonitorStreams streams({{1, std::nullopt}, {2, std::nullopt}});
    streams.set_frame(0, telling_frame(0, 10, 10));
    streams.set_frame(1, telling_frame(1, 10, 10));
    const QImage previous = streams.set_frame(0, telling_frame(0, 30, 10));
    EXPECT_EQ(previous.size(), QSize(10, 10));
    EXPECT_EQ(streams.grid()[1].area, (scan::Region{30, 0, 10, 10}));
}

// KDE's portal gives each stream its size in pixels and no position: the streams go where
// the toolkit has the screens of their sizes, whatever order each lists them in.
struct ToolkitCase {
    const char* name;
    std::vector<QSize> sizes;  // the streams', which are their frames' too
    std::vector<ToolkitScreen> screens;
    std::vector<scan::Region> areas;  // expected on the grid
};

class StreamsOnToolkitScreens : public testing::TestWithParam<ToolkitCase> {};

TEST_P(StreamsOnToolkitScreens, GoWhereTheToolkitHasTheScreenOfTheirSize) {
    std::vector<StreamPlace> places;
    for (std::size_t i = 0; i < GetParam().sizes.size(); ++i) {
        places.push_back({static_cast<std::uint32_t>(i + 1), std::nullopt, GetParam().sizes[i]});
    }
    MonitorStreams streams(places, GetParam().screens);
    for (std::size_t i = 0; i < places.size(); ++i) {
        const QSize size = GetParam().sizes[i];
        streams.set_frame(i, telling_frame(static_cast<int>(i), size.width(), size.height()));
    }
    EXPECT_FALSE(streams.placed_by_portal());
    const std::vector<GridMonitor> grid = streams.grid();
    ASSERT_EQ(grid.size(), GetParam().areas.size());
    for (std::size_t i = 0; i < grid.size(); ++i) {
        EXPECT_EQ(grid[i].area, GetParam().areas[i]) << "stream " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, StreamsOnToolkitScreens,
    testing::Values(ToolkitCase{"listed_the_other_way",
                                {{20, 24}, {40, 30}},
                                {{QRect(0, 0, 40, 30), 1}, {QRect(40, 0, 20, 24), 1}},
                                {{40, 0, 20, 24}, {0, 0, 40, 30}}},
                    ToolkitCase{"one_above_the_other",
                                {{40, 30}, {20, 24}},
                                {{QRect(0, 24, 40, 30), 1}, {QRect(10, 0, 20, 24), 1}},
                                {{0, 24, 40, 30}, {10, 0, 20, 24}}},
                    // The toolkit counts a monitor at scale 2 in units of two pixels.
                    ToolkitCase{"scale_2",
                                {{40, 30}, {20, 24}},
                                {{QRect(0, 0, 20, 15), 2}, {QRect(20, 0, 20, 24), 1}},
                                {{0, 0, 40, 30}, {40, 0, 20, 24}}},
                    // Screens of one size in the order both list them.
                    ToolkitCase{"same_sizes",
                                {{20, 10}, {20, 10}},
                                {{QRect(20, 0, 20, 10), 1}, {QRect(0, 0, 20, 10), 1}},
                                {{20, 0, 20, 10}, {0, 0, 20, 10}}},
                    // No screen of a stream's size: side by side, as listed.
                    ToolkitCase{"no_match",
                                {{20, 24}, {40, 30}},
                                {{QRect(0, 0, 40, 30), 1}, {QRect(40, 0, 30, 24), 1}},
                                {{0, 0, 20, 24}, {20, 0, 40, 30}}}),
    [](const testing::TestParamInfo<ToolkitCase>& param) { return std::string(param.param.name); });

// KDE's portal (5.27) moves the pointer to a point given within a stream from the top-left
// corner of the last stream it started, whichever stream is named, and in the compositor's
// units; later versions keep to the stream named. A click goes within the last stream, and
// from there by a relative motion, which both take alike.
struct KdeClickCase {
    const char* name;
    scan::ScreenPoint point;  // on the grid
    StreamTarget expected;
};

class ClicksOnKde : public testing::TestWithParam<KdeClickCase> {};

TEST_P(ClicksOnKde, GoWithinTheLastStreamAndOnByARelativeMotion) {
    // A monitor at scale 2 (80x60 pixels, 40x30 in the compositor), then one at scale 1 to
    // its right, listed last.
    MonitorStreams streams({{11, std::nullopt, QSize(80, 60)}, {12, std::nullopt, QSize(20, 24)}},
                           {{QRect(0, 0, 40, 30), 2}, {QRect(40, 0, 20, 24), 1}});
    streams.set_frame(0, telling_frame(0, 80, 60));
    streams.set_frame(1, telling_frame(1, 20, 24));
    const std::optional<StreamTarget> target = streams.target_of(GetParam().point);
    ASSERT_TRUE(target.has_value());
    const StreamTarget& expected = GetParam().expected;
    EXPECT_EQ(target->node_id, expected.node_id);
    EXPECT_DOUBLE_EQ(target->x, expected.x);
    EXPECT_DOUBLE_EQ(target->y, expected.y);
    ASSERT_EQ(target->then_by.has_value(), expected.then_by.has_value());
    if (expected.then_by) {
        EXPECT_DOUBLE_EQ(target->then_by->x(), expected.then_by->x());
        EXPECT_DOUBLE_EQ(target->then_by->y(), expected.then_by->y());
    }
    // Where the pointer lands, in the compositor's units, by the rule of 5.27.
    const QPointF lands =
        QPointF(40, 0) + QPointF(target->x, target->y) + target->then_by.value_or(QPointF());
    const QPointF aimed = GetParam().point.x < 80
                              ? QPointF(GetParam().point.x / 2.0, GetParam().point.y / 2.0)
                              : QPointF(GetParam().point.x - 80 + 40, GetParam().point.y);
    EXPECT_EQ(lands, aimed);
}

INSTANTIATE_TEST_SUITE_P(
    Points, ClicksOnKde,
    testing::Values(KdeClickCase{"on_the_last_stream", {85, 7}, {12, 5, 7, std::nullopt}},
                    KdeClickCase{"on_another_stream", {30, 10}, {12, 0, 5, QPointF(-25, 0)}},
                    KdeClickCase{"below_the_last_stream", {60, 50}, {12, 0, 23, QPointF(-10, 2)}}),
    [](const testing::TestParamInfo<KdeClickCase>& param) {
        return std::string(param.param.name);
    });

struct ScreenCase {
    const char* name;
    QRect screen;
    std::vector<QRect> all_screens;
    int expected;  // index into the monitors, -1 for none
};

class ScreenOfMonitor : public testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenOfMonitor, MatchesTheToolkitsScreenByItsGeometry) {
    const std::vector<GridMonitor> monitors = place_on_grid(
        {{"A", 0, 0, 1920, 1080, 1920, 1080}, {"B", 1920, 0, 1280, 1024, 1280, 1024}});
    const GridMonitor* found =
        monitor_of_screen(monitors, GetParam().screen, GetParam().all_screens);
    if (GetParam().expected < 0) {
        EXPECT_EQ(found, nullptr);
    } else {
        EXPECT_EQ(found, &monitors[static_cast<std::size_t>(GetParam().expected)]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenOfMonitor,
    testing::Values(
        ScreenCase{"same_geometry",
                   QRect(1920, 0, 1280, 1024),
                   {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)},
                   1},
        // The toolkit counts the monitor in other units (GNOME's default layout at scale 2).
        ScreenCase{"same_position", QRect(0, 0, 960, 540), {QRect(0, 0, 960, 540)}, 0},
        ScreenCase{"same_order",
                   QRect(2000, 0, 1280, 1024),
                   {QRect(2000, 0, 1280, 1024), QRect(10, 0, 1920, 1080)},
                   1},
        ScreenCase{"none", QRect(5000, 0, 800, 600), {QRect(5000, 0, 800, 600)}, -1}),
    [](const testing::TestParamInfo<ScreenCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace platform
