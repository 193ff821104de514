// The wlroots backend against a private headless sway (tests/support/with_sway), run with
// one output, two side by side, one at scale 2, and a scale 1 and a scale 2 one together:
// the capture and the virtual pointer of a worker's session, on windows of this process
// that sway places where the test wants them.
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTest>
#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "platform/linux/wayland_probe.h"
#include "platform/monitor_grid.h"
#include "platform/wlroots/wayland_connection.h"
#include "platform/wlroots/wlroots_capture.h"
#include "platform/wlroots/wlroots_desktop.h"
#include "platform/wlroots/wlroots_pointer.h"
#include "support/sway_ipc.h"
#include "support/waiting.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using testing_support::patience_ms;

// Each screen pixel of the window a colour of its own place in it.
QRgb pattern(int x, int y) {
    return qRgb(x & 0xff, y & 0xff, 0x40 + ((x >> 8) << 4) + (y >> 8));
}

// A window painted pixel by pixel in the screen's pixels, keeping the positions of the
// presses it receives (logical, fractions included).
class PatternWindow : public QRasterWindow {
  public:
    explicit PatternWindow(const QString& name) {
        static int windows = 0;
        setTitle(QString("%1 %2").arg(name).arg(++windows));
    }
    std::vector<QPointF> presses;

  protected:
    void paintEvent(QPaintEvent*) override {
        const qreal ratio = devicePixelRatio();
        QImage image(size() * ratio, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                row[x] = pattern(x, y);
            }
        }
        image.setDevicePixelRatio(ratio);
        QPainter(this).drawImage(QPointF(0, 0), image);
    }
    void mousePressEvent(QMouseEvent* event) override { presses.push_back(event->position()); }
};

class WlrootsDesktopTest : public testing::Test {
  protected:
    // Qt 6.4 draws its windows on an output whose scale differs from the first output's
    // at twice their size, cut to the window (its buffer has the output's pixels, its
    // buffer scale stays the first output's): what such a window shows is not its pattern.
    static bool draws_true(const QScreen& screen) {
        return screen.devicePixelRatio() == QGuiApplication::primaryScreen()->devicePixelRatio();
    }

    std::vector<GridMonitor> monitors() {
        connection.round_trip();
        return place_on_grid(connection.monitors());
    }

    // A window of `size` that sway shows with its corner at `corner` of `screen`'s
    // output; its place on the grid.
    scan::Region place(PatternWindow& window, const QScreen& screen, QPoint corner, QSize size) {
        // sway opens it on the focused output.
        testing_support::sway_command("focus output " + screen.name());
        window.resize(size);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QPoint at = screen.geometry().topLeft() + corner;
        const qint64 pid = QCoreApplication::applicationPid();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return testing_support::sway_window_rect(pid, window.title()).has_value(); },
            patience_ms));
        testing_support::sway_place_window(pid, window.title(), at);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return testing_support::sway_window_rect(pid, window.title()) == QRect(at, size);
            },
            patience_ms));
        const std::vector<GridMonitor> placed = monitors();
        const GridMonitor* monitor = find_monitor(placed, screen.name().toStdString());
        EXPECT_NE(monitor, nullptr);
        const double density = monitor != nullptr ? monitor->density() : 1;
        const scan::Region area{
            monitor->area.x + static_cast<int>(std::lround(corner.x() * density)),
            monitor->area.y + static_cast<int>(std::lround(corner.y() * density)),
            static_cast<int>(std::lround(size.width() * density)),
            static_cast<int>(std::lround(size.height() * density))};
        // sway tells the new place before the window has moved there: it has once the
        // screen shows it there.
        EXPECT_TRUE(shows_pattern(area, area)) << "the window is not where sway says";
        return area;
    }

    // The first pixel of `area` where `image`, the capture of `captured`, differs from the
    // pattern of the window at grid place `window`.
    static std::optional<QPoint> mismatch(const scan::Image& image, const scan::Region& captured,
                                          const scan::Region& area, const scan::Region& window) {
        for (int y = 0; y < area.height; ++y) {
            for (int x = 0; x < area.width; ++x) {
                std::uint32_t pixel = 0;
                pixGetPixel(image.get(), area.x - captured.x + x, area.y - captured.y + y, &pixel);
                const QRgb want = pattern(area.x + x - window.x, area.y + y - window.y);
                if (scan::red_of(pixel) != qRed(want) || scan::green_of(pixel) != qGreen(want) ||
                    scan::blue_of(pixel) != qBlue(want)) {
                    return QPoint(area.x + x, area.y + y);
                }
            }
        }
        return std::nullopt;
    }

    // Waits until the capture of `area` shows the window's pattern: a copy can show an
    // output as it was a frame before.
    ::testing::AssertionResult shows_pattern(const scan::Region& area, const scan::Region& window) {
        std::optional<QPoint> wrong;
        const bool ok = QTest::qWaitFor(
            [&] {
                wrong = mismatch(capture.capture_area(area), area, area, window);
                return !wrong.has_value();
            },
            patience_ms);
        if (ok) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "the capture differs at " << wrong->x() << "," << wrong->y();
    }

    WaylandConnection connection;
    WlrootsCapture capture{connection};
};

TEST_F(WlrootsDesktopTest, OfferedHere) {
    const auto globals = wayland_globals(testing_support::patience);
    ASSERT_TRUE(globals.has_value()) << "sway did not answer";
    EXPECT_TRUE(wlroots_offered(*globals));
}

// The toolkit and the compositor agree on the outputs: same names, same logical places.
TEST_F(WlrootsDesktopTest, ScreenAreaHoldsEveryOutputOnTheGrid) {
    const std::vector<GridMonitor> placed = monitors();
    ASSERT_EQ(placed.size(), static_cast<std::size_t>(QGuiApplication::screens().size()));
    for (const QScreen* screen : QGuiApplication::screens()) {
        const GridMonitor* monitor = find_monitor(placed, screen->name().toStdString());
        ASSERT_NE(monitor, nullptr) << screen->name().toStdString();
        EXPECT_EQ(QRect(monitor->layout.logical_x, monitor->layout.logical_y,
                        monitor->layout.logical_width, monitor->layout.logical_height),
                  screen->geometry());
        EXPECT_EQ(monitor->area.width,
                  qRound(screen->geometry().width() * screen->devicePixelRatio()));
    }
    EXPECT_EQ(capture.screen_area(), grid_bounds(placed));
}

// A window on each output, captured whole screen and in small parts (the own-window
// patch's size) at its corners: every pixel where the grid says, in its colour.
TEST_F(WlrootsDesktopTest, CapturesEachOutputsPixelsAtTheirGridPlace) {
    for (QScreen* screen : QGuiApplication::screens()) {
        SCOPED_TRACE(screen->name().toStdString());
        if (!draws_true(*screen)) {
            continue;
        }
        PatternWindow window("pattern " + screen->name());
        const scan::Region at = place(window, *screen, QPoint(37, 21), QSize(301, 203));
        EXPECT_TRUE(shows_pattern(at, at));
        for (const auto& [dx, dy] : {std::pair{0, 0},
                                     {at.width - 32, 0},
                                     {0, at.height - 16},
                                     {at.width - 32, at.height - 16},
                                     {101, 57}}) {
            EXPECT_TRUE(shows_pattern(scan::Region{at.x + dx, at.y + dy, 32, 16}, at))
                << "the part at " << dx << "," << dy;
        }
        // An odd grid place at scale 2: half a logical pixel in.
        EXPECT_TRUE(shows_pattern(scan::Region{at.x + 11, at.y + 7, 33, 17}, at));
        const scan::Region all = capture.screen_area();
        EXPECT_EQ(mismatch(capture.capture_area(all), all, at, at), std::nullopt);
    }
}

// Parts of the grid that no output shows (beside a smaller or less dense output) are black.
TEST_F(WlrootsDesktopTest, GridNoOutputShowsIsBlack) {
    const std::vector<GridMonitor> placed = monitors();
    const scan::Region bounds = grid_bounds(placed);
    const scan::Image image = capture.capture_area(bounds);
    int uncovered = 0;
    for (int y = 0; y < bounds.height; y += 7) {
        for (int x = 0; x < bounds.width; x += 7) {
            if (to_layout(placed, scan::ScreenPoint{x, y})) {
                continue;
            }
            ++uncovered;
            std::uint32_t pixel = 0;
            pixGetPixel(image.get(), x, y, &pixel);
            // Every byte as a black screen pixel has them: the engine reads the fourth too.
            ASSERT_EQ(pixel, scan::rgb_pixel(0, 0, 0)) << x << "," << y;
        }
    }
    if (uncovered == 0) {
        GTEST_SKIP() << "every grid pixel is on an output here";
    }
}

// Clicks at grid points reach the window at the very screen pixel, on each output: the
// first and last pixel of the window and odd pixels between (half logical pixels at scale 2).
TEST_F(WlrootsDesktopTest, ClickLandsOnTheGridPixel) {
    WlrootsPointer pointer(connection);
    for (QScreen* screen : QGuiApplication::screens()) {
        SCOPED_TRACE(screen->name().toStdString());
        if (!draws_true(*screen)) {
            continue;
        }
        PatternWindow window("click " + screen->name());
        const scan::Region at = place(window, *screen, QPoint(60, 50), QSize(200, 150));
        const qreal density = static_cast<qreal>(at.width) / 200;
        for (const auto& [dx, dy] :
             {std::pair{0, 0}, {at.width - 1, at.height - 1}, {77, 33}, {101, 51}}) {
            window.presses.clear();
            const auto start = Clock::now();
            pointer.click_at(at.x + dx, at.y + dy);
            const auto sent = Clock::now();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !window.presses.empty(); }, patience_ms))
                << "no press at " << dx << "," << dy;
            const auto received = Clock::now();
            const QPointF p = window.presses.front();
            EXPECT_EQ(static_cast<int>(std::floor(p.x() * density)), dx);
            EXPECT_EQ(static_cast<int>(std::floor(p.y() * density)), dy);
            std::cout << "click at " << dx << "," << dy << ": sent in "
                      << std::chrono::duration<double, std::milli>(sent - start).count()
                      << " ms, received after "
                      << std::chrono::duration<double, std::milli>(received - start).count()
                      << " ms\n";
        }
    }
}

TEST_F(WlrootsDesktopTest, ClickWhereNoOutputIsFails) {
    WlrootsPointer pointer(connection);
    const scan::Region bounds = capture.screen_area();
    EXPECT_THROW(pointer.click_at(bounds.width + 10, 5), std::runtime_error);
    EXPECT_THROW(pointer.click_at(-1, 5), std::runtime_error);
}

}  // namespace
}  // namespace platform

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
