// The whole program as a user runs it on a wlroots compositor: the real binary on a private
// headless sway (tests/support/with_sway), the real engine, screen copies and virtual
// pointer clicks, next to a scene window that records the clicks it gets. The suite runs
// with one output, two side by side, one at scale 2, and a scale 1 and a scale 2 one
// together; the scene covers the last output, the program's window sits on the first.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "control_window.h"
#include "platform/monitor_grid.h"
#include "support/found_line.h"
#include "support/scene_process.h"
#include "support/sway_desktop_driver.h"
#include "support/sway_ipc.h"
#include "support/waiting.h"
#include "support/wayland_pointer.h"
#include "window/program_process.h"

namespace testing_support {
namespace {

// The output the scene covers: the last one, right of the program's.
const platform::GridMonitor& scene_output(const std::vector<platform::GridMonitor>& monitors) {
    return monitors.back();
}

// The scene: the whole of its output, tiled there, so that the program's window, floating,
// stays above it when it is clicked (sway raises a floating window that is clicked) and
// the screen is the scene's white but for that window. `texts`: "x,y,points,TEXT" in the
// scene's logical pixels.
std::unique_ptr<SceneProcess> open_scene(const std::vector<std::string>& texts) {
    static int scenes = 0;
    const std::vector<platform::GridMonitor> monitors = sway_monitors();
    const platform::MonitorLayout& output = scene_output(monitors).layout;
    const QString title = QString("scene %1").arg(++scenes);
    std::vector<std::string> arguments =
        sway_scene_arguments(output.name, output.logical_width, title.toStdString());
    for (const std::string& text : texts) {
        arguments.insert(arguments.end(), {"--text", text});
    }
    auto scene = std::make_unique<SceneProcess>(arguments);
    const qint64 pid = scene->process().pid();
    sway_command(QString("[pid=%1 title=\"^%2$\"] floating disable").arg(pid).arg(title));
    const QRect place = sway_scene_place(output.name, output.logical_width);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sway_window_rect(pid, title) == place; }, patience_ms))
        << "sway did not tile the scene over " << output.name;
    // sway tells the new place before the scene has moved there: there once its white
    // shows from corner to corner of the output.
    const QRect grid = layout_to_grid(monitors, place);
    SwayDesktopDriver screen;
    const auto white_at = [&](QPoint at) {
        const QImage pixel = screen.capture(QRect(at, QSize(1, 1)));
        return !pixel.isNull() && pixel.pixel(0, 0) == qRgb(255, 255, 255);
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return white_at(grid.topLeft() + QPoint(1, 1)) &&
                   white_at(grid.bottomRight() - QPoint(1, 1));
        },
        patience_ms))
        << "the scene does not cover " << output.name;
    // The program's window opens on the first output.
    sway_command(QString::fromStdString("focus output " + monitors.front().layout.name));
    return scene;
}

// A word of the scene, right of the program's window, as many screen pixels high at any
// scale: the engine reads words of a screen's usual sizes, and misses some four times the
// area.
std::string word_at(int y, const char* text) {
    const platform::GridMonitor& output = scene_output(sway_monitors());
    return std::to_string(output.layout.logical_width - 420) + "," + std::to_string(y) + "," +
           std::to_string(std::lround(24 / output.density())) + "," + text;
}

class WaylandProgram : public testing::Test {
  protected:
    FoundLine next_click(ProgramProcess& program) {
        const auto line = program.process().wait_for_prefix("Найдено:", patience);
        if (!line) {
            ADD_FAILURE() << "no click; standard error: " << program.process().error_output();
            return {};
        }
        const auto found = parse_found(*line);
        EXPECT_TRUE(found.has_value()) << *line;
        return found.value_or(FoundLine{});
    }

    // How near the click lands to a word's centre: a pixel or two, in logical pixels.
    static int tolerance() { return static_cast<int>(2 * scene_output(sway_monitors()).density()); }
};

TEST_F(WaylandProgram, StartClicksTheWordsCentreNeverTheProgramsOwnWindow) {
    const auto scene = open_scene({word_at(300, "Отмена"), word_at(640, "Пропустить")});
    ProgramProcess program;
    EXPECT_TRUE(program.label_shows("status_label", "Статус: остановлена", red_colour));
    EXPECT_FALSE(program.label_shows("status_label", "Статус: работает", red_colour));
    program.press("start_button");
    const FoundLine found = next_click(program);
    EXPECT_EQ(found.text, "пропустить");
    const auto presses = scene->presses(1, patience);
    ASSERT_EQ(presses.size(), 1u) << program.process().error_output();
    EXPECT_EQ(presses[0].x, found.x);
    EXPECT_EQ(presses[0].y, found.y);
    // The count first: it shows 1 only until the next click, a pause and an interval later.
    EXPECT_TRUE(program.wait_for_label("count_label", "Кликов: 1"));
    const Box word = scene->word("Пропустить");
    EXPECT_NEAR(found.x, word.centre_x(), tolerance());
    EXPECT_NEAR(found.y, word.centre_y(), tolerance());

    EXPECT_TRUE(program.wait_for_label("status_label", "Статус: работает", green_colour));
    EXPECT_TRUE(program.wait_for_label("text_label", "Текст: пропустить"));
    EXPECT_TRUE(program.wait_for_label(
        "position_label", QString("Координаты: X=%1, Y=%2").arg(found.x).arg(found.y)));

    // The program's window shows the word now, above the scene's in reading order; the
    // next click still goes to the scene.
    const FoundLine second = next_click(program);
    EXPECT_EQ(second.x, found.x);
    EXPECT_EQ(second.y, found.y);
    EXPECT_EQ(scene->presses(2, patience).size(), 2u);
    EXPECT_TRUE(program.wait_for_label("count_label", "Кликов: 2"));
}

// The program's window above the scene's word, showing the word in its search entry from
// the start and in its text label after the first click: both come first in reading order,
// and neither is ever clicked, at whole and fractional scales alike (where the toolkit
// draws at the next whole scale and the compositor resamples the window).
TEST_F(WaylandProgram, WordBelowTheProgramsWindowIsClickedNeverTheWindow) {
    const auto scene = open_scene({word_at(900, "Пропустить")});
    ProgramProcess program;
    const qint64 pid = program.process().pid();
    sway_place_window(pid, "Glimmertap", QPoint(40, 40));
    const std::vector<platform::GridMonitor> monitors = sway_monitors();
    const platform::MonitorLayout& first = monitors.front().layout;
    const QRect placed(first.logical_x + 40, first.logical_y + 40, 450, 720);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sway_window_rect(pid, "Glimmertap").value_or(QRect()) == placed; },
        patience_ms))
        << "sway did not move the program's window";
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.shown(); }, patience_ms))
        << "the program's window is not drawn where sway put it";
    const QRect window = layout_to_grid(monitors, placed);
    program.press("start_button");

    const Box word = scene->word("Пропустить");
    for (int click = 1; click <= 2; ++click) {
        const FoundLine found = next_click(program);
        EXPECT_FALSE(window.contains(found.x, found.y))
            << "click " << click << " at " << found.x << "," << found.y
            << " on the program's own window";
        EXPECT_NEAR(found.x, word.centre_x(), tolerance()) << "click " << click;
        EXPECT_NEAR(found.y, word.centre_y(), tolerance()) << "click " << click;
    }
    const auto presses = scene->presses(2, patience);
    ASSERT_EQ(presses.size(), 2u) << program.process().error_output();
    for (const Click& press : presses) {
        EXPECT_NEAR(press.x, word.centre_x(), tolerance());
        EXPECT_NEAR(press.y, word.centre_y(), tolerance());
    }
}

TEST_F(WaylandProgram, RegionDraggedOnTheOverlayIsExactAndOnlyItIsRead) {
    // The copy outside the region comes first in reading order: without the region, it
    // would be the one clicked.
    const auto scene = open_scene({word_at(200, "Пропустить"), word_at(640, "Пропустить")});
    std::vector<Box> copies;
    for (const auto& [text, box] : scene->words()) {
        copies.push_back(box);
    }
    ASSERT_EQ(copies.size(), 2u);
    std::sort(copies.begin(), copies.end(), [](const Box& a, const Box& b) { return a.y < b.y; });
    const Box inside = copies[1];
    ProgramProcess program;
    WaylandPointer pointer;
    program.press("select_region_button");
    // sway maps the overlays of later outputs a while after the first: the scene's white
    // beside the word darkens when the one beneath the drag is there.
    ASSERT_TRUE(program.wait_for_overlay(QPoint(inside.x - 60, inside.y - 50)))
        << "no overlay over the scene";
    const std::vector<platform::GridMonitor> monitors = sway_monitors();
    const QPoint from(inside.x - 41, inside.y - 31);
    const QPoint to(inside.x + inside.width + 39, inside.y + inside.height + 29);
    const auto layout_of = [&](QPoint grid) {
        const auto at = platform::to_layout(monitors, scan::ScreenPoint{grid.x(), grid.y()});
        EXPECT_TRUE(at.has_value());
        return at ? QPointF(at->x, at->y) : QPointF();
    };
    pointer.drag(layout_of(from), layout_of(to));
    const QString label = QString("Область: X=%1 Y=%2 W=%3 H=%4")
                              .arg(from.x())
                              .arg(from.y())
                              .arg(to.x() - from.x())
                              .arg(to.y() - from.y());
    ASSERT_TRUE(program.wait_for_label("region_label", label, green_colour)) << label.toStdString();

    program.press("start_button");
    for (int i = 0; i < 2; ++i) {
        next_click(program);
    }
    const auto presses = scene->presses(2, patience);
    ASSERT_GE(presses.size(), 2u);
    for (const Click& click : presses) {
        EXPECT_NEAR(click.x, inside.centre_x(), tolerance());
        EXPECT_NEAR(click.y, inside.centre_y(), tolerance());
    }
}

// Run as an X11 client of Xwayland (with_sway --xwayland), the program sees a black root
// and none of the desktop: Start ends in the error state with the reason, and clicks
// nothing.
TEST(XwaylandProgram, StartTellsToRunAsAWaylandProgram) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no Xwayland here (with_sway --xwayland)";
    }
    const auto scene = open_scene({word_at(640, "Пропустить")});
    ProgramProcess program({{"WAYLAND_DISPLAY", std::nullopt},
                            {"XDG_SESSION_TYPE", "x11"},
                            {"QT_QPA_PLATFORM", "xcb"}});
    program.press("start_button");
    EXPECT_TRUE(program.wait_for_label("status_label", "Статус: ошибка", red_colour, patience));
    const std::string error = program.process().error_output();
    EXPECT_NE(error.find("the X server is Xwayland"), std::string::npos) << error;
    EXPECT_NE(error.find("run Glimmertap as a Wayland program"), std::string::npos) << error;
    EXPECT_TRUE(scene->presses().empty());
}

}  // namespace
}  // namespace testing_support

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
