// The whole program with a search region: the real binary, overlay, engine and clicks.
#include <gtest/gtest.h>

#include <thread>

#include "control_window.h"
#include "support/scene_process.h"
#include "support/waiting.h"
#include "support/xtest_pointer.h"
#include "window/program_process.h"

namespace testing_support {
namespace {

TEST(DesktopRegionProgram, ClicksOnlyTheWordInsideTheRegion) {
    // The copy outside the region comes first in reading order: without the region, it
    // would be the one clicked.
    SceneProcess scene({"--text", "1300,200,24,Пропустить", "--text", "1100,640,24,Пропустить"});
    Box inside;
    Box outside;
    for (const auto& [text, box] : scene.words()) {
        (box.y > 500 ? inside : outside) = box;
    }
    ProgramProcess program;
    program.press("select_region_button");
    const QPoint from(inside.x - 40, inside.y - 30);
    // The scene's white where the drag begins darkens.
    ASSERT_TRUE(program.wait_for_overlay(from)) << "no overlay over the scene";
    XTestPointer pointer([] { std::this_thread::sleep_for(30ms); });
    const QPoint to(inside.x + inside.width + 40, inside.y + inside.height + 30);
    pointer.drag(from, to);
    const QString label = QString("Область: X=%1 Y=%2 W=%3 H=%4")
                              .arg(from.x())
                              .arg(from.y())
                              .arg(to.x() - from.x())
                              .arg(to.y() - from.y());
    ASSERT_TRUE(program.wait_for_label("region_label", label, green_colour));

    program.press("start_button");
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(program.process().wait_for_prefix("Найдено:", patience))
            << program.process().error_output();
    }
    const auto presses = scene.presses(2, patience);
    ASSERT_GE(presses.size(), 2u);
    for (const Click& click : presses) {
        // Mapped back from the threefold image: within a pixel or two of the centre.
        EXPECT_NEAR(click.x, inside.centre_x(), 2);
        EXPECT_NEAR(click.y, inside.centre_y(), 2);
        EXPECT_GT(std::abs(click.y - outside.centre_y()), 100);
    }
}

}  // namespace
}  // namespace testing_support
