// The region overlay in this process, driven by XTEST drags through the X server. The
// suite runs plain, under a scale factor of 2, and on two monitors; the regions are
// always checked in screen pixels.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <X11/Xlib.h>

#include "control_window.h"
#include "platform/x11/x11_capture.h"
#include "platform/x11/x11_display.h"
#include "region/select_region.h"
#include "region/selection_overlay.h"
#include "support/current_desktop.h"
#include "support/scan_fakes.h"
#include "support/scene_process.h"
#include "support/waiting.h"
#include "support/widgets.h"
#include "support/xtest_pointer.h"

namespace {

using testing_support::patience_ms;
using testing_support::widget;

using testing_support::XTestPointer;

// Whether the X server shows `window` at the middle of its area: what it finds there, going
// down the windows from the root as it does for the pointer's events, is that window.
bool server_shows(const QWidget& window) {
    const platform::X11Display connection;
    Display* display = connection.get();
    const platform::X11ErrorTrap trap(display);  // windows come and go meanwhile
    const Window target = static_cast<Window>(window.winId());
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, target, &attributes) == 0 ||
        attributes.map_state != IsViewable) {
        return false;
    }
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(display, target, root, attributes.width / 2, attributes.height / 2, &x,
                          &y, &child);
    for (Window at = root;;) {
        int inside_x = 0, inside_y = 0;
        Window next = None;
        if (XTranslateCoordinates(display, root, at, x, y, &inside_x, &inside_y, &next) == 0 ||
            next == None) {
            return at == target;
        }
        if (next == target) {
            return true;
        }
        at = next;
    }
}

class SelectRegion : public testing::Test {
  protected:
    void SetUp() override {
        window = new ControlWindow(state, std::make_shared<testing_support::SilentConsole>(),
                                   testing_support::current_desktop(),
                                   [this](scan::WorkerId id, auto) { launched.push_back(id); });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override { delete window.data(); }

    RegionSelection* selection() const {
        return dynamic_cast<RegionSelection*>(
            window->findChild<QObject*>("region_selection", Qt::FindDirectChildrenOnly));
    }

    // Opens the overlay and waits until it is up on every monitor.
    void open_overlay() {
        select_region(window->controller(), *window);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return selection() && selection()->is_open(); }, patience_ms));
        for (auto* overlay : QApplication::topLevelWidgets()) {
            if (overlay->objectName() == "selector") {
                ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay));
                // Mapped by the server, not only by the toolkit, and above every other window
                // there (a window manager stacks a full-screen window a moment later).
                ASSERT_TRUE(QTest::qWaitFor([&] { return server_shows(*overlay); }, patience_ms))
                    << "the server does not show the overlay";
            }
        }
    }

    void drag(QPoint from, QPoint to) {
        open_overlay();
        pointer.drag(from, to);
        ASSERT_TRUE(QTest::qWaitFor([&] { return selection() == nullptr; }, patience_ms))
            << "the overlay is still open";
        EXPECT_TRUE(window->isVisible());
    }

    QString region_colour() const {
        return widget<QLabel>(*window, "region_label")
            ->palette()
            .color(QPalette::WindowText)
            .name();
    }

    std::shared_ptr<scan::RunState> state = std::make_shared<scan::RunState>();
    QPointer<ControlWindow> window;
    std::vector<scan::WorkerId> launched;
    XTestPointer pointer{[] { QTest::qWait(30); }};
};

TEST_F(SelectRegion, DragFromBottomRightToTopLeft) {
    drag({300, 500}, {100, 200});
    EXPECT_EQ(state->search_region(), (scan::Region{100, 200, 200, 300}));
    EXPECT_EQ(widget<QLabel>(*window, "region_label")->text(), "Область: X=100 Y=200 W=200 H=300");
    EXPECT_EQ(region_colour(), "#008000");
}

TEST_F(SelectRegion, DragFromTopLeftGivesTheSameRegion) {
    drag({100, 200}, {300, 500});
    EXPECT_EQ(state->search_region(), (scan::Region{100, 200, 200, 300}));
}

struct SizeCase {
    const char* name;
    QPoint from;
    QPoint to;
    std::optional<scan::Region> region;
};

class Sizes : public SelectRegion, public testing::WithParamInterface<SizeCase> {};

TEST_P(Sizes, SmallerThanTenPixelsCancels) {
    drag(GetParam().from, GetParam().to);
    EXPECT_EQ(state->search_region(), GetParam().region);
    EXPECT_EQ(widget<QLabel>(*window, "region_label")->text(),
              GetParam().region ? QString("Область: X=%1 Y=%2 W=%3 H=%4")
                                      .arg(GetParam().region->x)
                                      .arg(GetParam().region->y)
                                      .arg(GetParam().region->width)
                                      .arg(GetParam().region->height)
                                : QString("Область: весь экран"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Sizes,
    testing::Values(SizeCase{"nine_wide", {600, 300}, {609, 500}, std::nullopt},
                    SizeCase{"nine_high", {600, 300}, {800, 309}, std::nullopt},
                    SizeCase{"exactly_ten", {600, 300}, {610, 310}, scan::Region{600, 300, 10, 10}},
                    SizeCase{"no_drag", {600, 300}, {600, 300}, std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

// Press, move and release sent at machine speed: by the time the toolkit handles the press,
// the pointer is already where the release is. Each handler takes its own event's position.
TEST_F(SelectRegion, DragAtMachineSpeedKeepsEveryEventsOwnPosition) {
    for (const auto& [from, to] : {std::pair{QPoint(1000, 300), QPoint(1100, 350)},
                                   std::pair{QPoint(1101, 351), QPoint(1001, 301)}}) {
        open_overlay();
        XTestPointer fast;  // no pause between the steps
        fast.move(from);
        fast.press();
        fast.move(to);
        fast.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return selection() == nullptr; }, patience_ms));
        EXPECT_EQ(state->search_region(),
                  (scan::Region{std::min(from.x(), to.x()), std::min(from.y(), to.y()), 100, 50}));
    }
}

// The desktop of the tests, but unable to show translucent windows and to capture the
// screen, or unable even to tell whether it can show them.
class FailingDesktop : public platform::Desktop {
  public:
    explicit FailingDesktop(bool check_fails) : check_fails_(check_fails) {}
    std::shared_ptr<const platform::SessionOpener> sessions() const override {
        return real_->sessions();
    }
    bool shows_translucent_windows() const override {
        if (check_fails_) {
            throw std::runtime_error("the window system did not answer");
        }
        return false;
    }
    QImage freeze_screen() const override { throw std::runtime_error("the capture failed"); }
    scan::Region monitor_area(const QScreen& monitor) const override {
        return real_->monitor_area(monitor);
    }
    scan::ScreenPoint event_point(const QMouseEvent& event, const QWidget& window) const override {
        return real_->event_point(event, window);
    }

  private:
    bool check_fails_;
    std::shared_ptr<platform::Desktop> real_ = testing_support::current_desktop();
};

// Without a way to show the screen beneath it, the overlay would be plain black: the
// selection is called off, the window comes back, and standard error says why.
TEST(SelectRegionFailures, OverlayThatCannotShowTheScreenCancels) {
    for (const bool check_fails : {false, true}) {
        auto state = std::make_shared<scan::RunState>();
        state->set_search_region(scan::Region{10, 20, 30, 40});
        testing_support::EventLog log;
        auto console = std::make_shared<testing_support::FakeConsole>(log);
        ControlWindow window(state, console, std::make_shared<FailingDesktop>(check_fails),
                             [](scan::WorkerId, auto) {});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        select_region(window.controller(), window);
        EXPECT_FALSE(window.isVisible());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window.findChild<QObject*>("region_selection") == nullptr; },
            patience_ms));
        EXPECT_TRUE(window.isVisible());
        for (QWidget* top : QApplication::topLevelWidgets()) {
            EXPECT_FALSE(top->objectName() == "selector" && top->isVisible());
        }
        EXPECT_EQ(state->search_region(), (scan::Region{10, 20, 30, 40}));
        ASSERT_EQ(
            log.count_prefix("error glimmertap: cannot show the screen to select a region on: "),
            1u);
        EXPECT_THAT(log.events(), testing::Contains(testing::HasSubstr(
                                      check_fails ? "did not answer" : "the capture failed")));
    }
}

// Panels lie along the screen's edges and stay above ordinary windows; the overlay, in the
// full-screen state, lies above them.
TEST_F(SelectRegion, DragOverThePanelAtTheBottom) {
    drag({100, 1055}, {300, 1075});
    EXPECT_EQ(state->search_region(), (scan::Region{100, 1055, 200, 20}));
}

TEST_F(SelectRegion, CancelledSelectionKeepsTheEarlierRegion) {
    drag({500, 400}, {700, 600});
    drag({100, 100}, {105, 300});
    EXPECT_EQ(state->search_region(), (scan::Region{500, 400, 200, 200}));
    EXPECT_EQ(widget<QLabel>(*window, "region_label")->text(), "Область: X=500 Y=400 W=200 H=200");
    EXPECT_EQ(region_colour(), "#008000");
}

TEST_F(SelectRegion, ReleaseWithoutPressMeasuresFromTheTopLeftCorner) {
    open_overlay();
    // The server delivers no release without a press, so the handler is called directly.
    selection()->mouse_up({250, 120});
    ASSERT_TRUE(QTest::qWaitFor([&] { return selection() == nullptr; }, patience_ms));
    EXPECT_EQ(state->search_region(), (scan::Region{0, 0, 250, 120}));
}

TEST_F(SelectRegion, SelectingWhileScanningStopsScanning) {
    window->controller().start_program();
    ASSERT_TRUE(state->running);
    drag({500, 400}, {700, 600});
    EXPECT_FALSE(state->running);
    EXPECT_EQ(widget<QLabel>(*window, "status_label")->text(), "Статус: остановлена");
    EXPECT_TRUE(widget<QPushButton>(*window, "start_button")->isEnabled());
    EXPECT_EQ(launched.size(), 1u);  // not restarted
}

TEST_F(SelectRegion, WindowIsHiddenWhileTheOverlayIsUp) {
    open_overlay();
    EXPECT_FALSE(window->isVisible());
    pointer.click({400, 400});
    ASSERT_TRUE(QTest::qWaitFor([&] { return selection() == nullptr; }, patience_ms));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(state->search_region().has_value());
}

TEST_F(SelectRegion, OverlayShowsTheScreenDarkenedAndTheRedBand) {
    // Without a compositor the overlay paints the screen as it was, a quarter darker.
    testing_support::SceneProcess scene({"--fill", "ffffff", "--rect", "1200,600,100,100,0000ff"});
    open_overlay();
    pointer.move({1000, 500});
    pointer.press();
    pointer.move({1100, 560});
    platform::X11Display display;
    platform::X11Capture capture(display.get());
    scan::Image shot;
    auto at = [&](int x, int y) {
        int r = 0, g = 0, b = 0;
        pixGetRGBPixel(shot.get(), x, y, &r, &g, &b);
        return QColor(r, g, b);
    };
    // Drawn once the overlay has taken the move: the band is on the screen.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            shot = capture.capture_screen();
            const QColor band = at(1100, 530);
            return band.red() > band.green() + 40;
        },
        patience_ms));
    const QColor white = at(1500, 900);  // white beneath
    EXPECT_NEAR(white.red(), 191, 2);
    EXPECT_EQ(white.red(), white.blue());
    const QColor blue = at(1250, 650);  // blue beneath
    EXPECT_NEAR(blue.red(), 0, 1);
    EXPECT_NEAR(blue.blue(), 191, 2);
    const QColor band = at(1100, 530);  // on the band's right edge
    EXPECT_GT(band.red(), band.green() + 40) << "no red band";
    EXPECT_EQ(selection()->rectangle(), QRect(QPoint(1000, 500), QPoint(1100, 560)));
    pointer.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return selection() == nullptr; }, patience_ms));
    EXPECT_EQ(state->search_region(), (scan::Region{1000, 500, 100, 60}));
}

TEST_F(SelectRegion, OverlaysCoverEveryMonitorUndecoratedWithACrosshair) {
    open_overlay();
    QRect covered;
    int overlays = 0;
    for (auto* widget : QApplication::topLevelWidgets()) {
        auto* overlay = dynamic_cast<SelectionOverlay*>(widget);
        if (overlay == nullptr || !overlay->isVisible()) {
            continue;
        }
        ++overlays;
        covered |= overlay->screen_area();
        EXPECT_TRUE(overlay->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_FALSE(overlay->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(overlay->cursor().shape(), Qt::CrossCursor);
    }
    EXPECT_EQ(overlays, static_cast<int>(QGuiApplication::screens().size()));
    platform::X11Display display;
    platform::X11Capture capture(display.get());
    const scan::Image shot = capture.capture_screen();
    // In screen pixels, the overlays reach the root window's far corner.
    EXPECT_EQ(covered.right() + 1, static_cast<int>(pixGetWidth(shot.get())));
    pointer.click({5, 5});
    ASSERT_TRUE(QTest::qWaitFor([&] { return selection() == nullptr; }, patience_ms));
}

TEST_F(SelectRegion, DragOnTheSecondMonitorIsStoredInScreenPixels) {
    if (QGuiApplication::screens().size() < 2) {
        GTEST_SKIP() << "one monitor";
    }
    // The second monitor starts at 1920 in screen pixels, whatever its scale.
    drag({2500, 700}, {2100, 300});
    EXPECT_EQ(state->search_region(), (scan::Region{2100, 300, 400, 400}));
    EXPECT_EQ(widget<QLabel>(*window, "region_label")->text(), "Область: X=2100 Y=300 W=400 H=400");
}

TEST_F(SelectRegion, DragAcrossBothMonitors) {
    if (QGuiApplication::screens().size() < 2) {
        GTEST_SKIP() << "one monitor";
    }
    drag({1800, 200}, {2050, 450});
    EXPECT_EQ(state->search_region(), (scan::Region{1800, 200, 250, 250}));
}

}  // namespace
