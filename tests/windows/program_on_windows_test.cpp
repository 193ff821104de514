// glimmertap.exe as a user runs it on Windows (under wine in CI): the real program, engine,
// GDI capture and SendInput clicks, next to the scene window, which reports the presses it
// gets. The program's window is put in the top-left corner of the desktop and the words lie
// right of it, clear of it at a scale of 200 % too (windows_program_support.h).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include <windows.h>

#include "control_window.h"
#include "platform/windows/virtual_screen.h"
#include "platform/windows/windows_pointer.h"
#include "program_process.h"
#include "support/found_line.h"
#include "support/scene_process.h"
#include "support/windows_desktop_driver.h"
#include "windows_program_support.h"

namespace testing_support {
namespace {

using testing::HasSubstr;

// A drag with the primary button at a hand's pace, as the X11 tests drag: the pointer
// placed on each pixel, the button pressed and released with SendInput. At machine speed,
// wine may still be moving the pointer to a step's place when the next step has been set,
// and the release can land on an earlier step (on the X server's second monitor above all).
void drag(QPoint from, QPoint to) {
    const auto pace = [] { std::this_thread::sleep_for(30ms); };
    const auto buttons =
        platform::click_inputs({from.x(), from.y()}, platform::virtual_screen(), false);
    place_pointer(from);
    pace();
    INPUT press = buttons[1];
    ASSERT_EQ(SendInput(1, &press, sizeof(INPUT)), 1u);
    for (int step = 1; step <= 4; ++step) {
        pace();
        place_pointer(from + (to - from) * step / 4);
    }
    pace();
    INPUT release = buttons[2];
    ASSERT_EQ(SendInput(1, &release, sizeof(INPUT)), 1u);
}

class WindowsProgram : public testing::Test {
  protected:
    SceneProcess scene = scene_of(word_scene);
    ProgramProcess program;

    void SetUp() override { program.move_to(corner); }
};

TEST_F(WindowsProgram, StartClicksTheWordsCentreAndShowsIt) {
    EXPECT_TRUE(program.label_shows("status_label", "Статус: остановлена", red_colour));
    program.press("start_button");
    // The program's own search entry shows the word too, before the scene's in reading
    // order: it is passed over.
    const FoundLine found = next_click(program.process());
    EXPECT_EQ(found.text, "пропустить");
    const auto presses = scene.presses(1, patience);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_NEAR(presses[0].x, found.x, click_tolerance());
    EXPECT_NEAR(presses[0].y, found.y, click_tolerance());
    const Box word = scene.word("Пропустить");
    EXPECT_NEAR(found.x, word.centre_x(), 2);
    EXPECT_NEAR(found.y, word.centre_y(), 2);

    EXPECT_TRUE(program.wait_for_label("status_label", "Статус: работает", green_colour));
    EXPECT_TRUE(program.wait_for_label("text_label", "Текст: пропустить"));
    EXPECT_TRUE(program.wait_for_label(
        "confidence_label", QString::fromStdString("Распознавание: " + found.confidence + "%")));
    EXPECT_TRUE(program.wait_for_label(
        "position_label", QString("Координаты: X=%1, Y=%2").arg(found.x).arg(found.y)));
    EXPECT_TRUE(program.wait_for_label("count_label", "Кликов: 1"));

    // The window now shows the word in its labels too; the next click still goes to the scene.
    const FoundLine second = next_click(program.process());
    EXPECT_EQ(second.x, found.x);
    EXPECT_EQ(second.y, found.y);
    const auto both = scene.presses(2, patience);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_NEAR(both.back().x, second.x, click_tolerance());
}

TEST_F(WindowsProgram, CloseWhileScanningEndsAtOnce) {
    program.press("start_button");
    next_click(program.process());  // the worker is in its 2-second pause
    const auto asked = std::chrono::steady_clock::now();
    program.request_close();
    const auto code = program.process().wait(5s);
    ASSERT_TRUE(code.has_value()) << "still running";
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
    EXPECT_EQ(*code, 0) << program.process().error_output();
}

// What shows at a point decides: a window lying over the program's is clicked.
TEST(WindowsOwnWindows, WordOfAWindowLyingOverTheProgramsWindowIsClicked) {
    ProgramProcess program;
    program.move_to(corner);
    program.press("start_button");
    const QPoint at = program.origin() + QPoint(100, 300);
    SceneProcess scene =
        scene_of({"--on-top", "yes", "--title", "scene over the program", "--text",
                  std::to_string(at.x()) + "," + std::to_string(at.y()) + ",24,Пропустить"});
    const Box word = scene.word("Пропустить");
    // A reading made while the scene was appearing may have seen the program's window there.
    bool clicked = false;
    for (std::size_t count = 1; count <= 3 && !clicked; ++count) {
        const auto presses = scene.presses(count, 30s);
        ASSERT_EQ(presses.size(), count) << program.process().error_output();
        clicked = std::abs(presses.back().x - word.centre_x()) <= 2 &&
                  std::abs(presses.back().y - word.centre_y()) <= 2;
    }
    EXPECT_TRUE(clicked) << "the word over the program's window was never clicked";
}

// Every copy of the program passes over the windows of the others.
TEST(WindowsOwnWindows, TwoCopiesOfTheProgramClickOnlyTheTarget) {
    SceneProcess scene = scene_of({"--text", "1100,640,24,Пропустить"});
    const Box word = scene.word("Пропустить");
    ProgramProcess first;
    first.move_to(corner);
    ProgramProcess second;
    second.move_to(corner + QPoint(500, 0));
    first.press("start_button");
    second.press("start_button");
    scene.presses(6, 40s);
    for (ProgramProcess* program : {&first, &second}) {
        program->process().drain();
        int found = 0;
        for (const std::string& line : program->process().lines()) {
            if (const auto click = parse_found(line)) {
                ++found;
                EXPECT_NEAR(click->x, word.centre_x(), 2) << line;
                EXPECT_NEAR(click->y, word.centre_y(), 2) << line;
            }
        }
        EXPECT_GE(found, 2);
    }
}

TEST(WindowsRegion, ClicksOnlyTheWordInsideTheRegionDraggedOnTheOverlay) {
    // The copy outside the region comes first in reading order: without the region, it
    // would be the one clicked.
    SceneProcess scene =
        scene_of({"--text", "1300,200,24,Пропустить", "--text", "1100,640,24,Пропустить"});
    Box inside;
    Box outside;
    for (const auto& [text, box] : scene.words()) {
        (box.y > 500 ? inside : outside) = box;
    }
    ProgramProcess program;
    program.move_to(corner);
    program.press("select_region_button");
    const QPoint from(inside.x - 40, inside.y - 30);
    const QPoint to(inside.x + inside.width + 40, inside.y + inside.height + 30);
    ASSERT_TRUE(program.wait_for_overlay(from)) << "the overlay does not show at the drag's start";
    drag(from, to);
    const QString label = QString("Область: X=%1 Y=%2 W=%3 H=%4")
                              .arg(from.x())
                              .arg(from.y())
                              .arg(to.x() - from.x())
                              .arg(to.y() - from.y());
    if (!program.wait_for_label("region_label", label, green_colour, 10s)) {
        // What the screen showed, for the one who reads the failure.
        const platform::VirtualScreen screen = platform::virtual_screen();
        WindowsDesktopDriver()
            .capture(QRect(0, 0, screen.width, screen.height))
            .save("region-failure.png");
        std::ostringstream pressed;
        for (const Click& click : scene.presses()) {
            pressed << ' ' << click.x << ',' << click.y;
        }
        FAIL() << "the region label does not read " << label.toStdString()
               << " (the screen is in region-failure.png in the tests' folder); the scene "
               << "got presses at:" << pressed.str();
    }

    program.press("start_button");
    for (int i = 0; i < 2; ++i) {
        next_click(program.process());
    }
    const auto presses = scene.presses(2, 5s);
    ASSERT_GE(presses.size(), 2u);
    for (const Click& click : presses) {
        // Mapped back from the threefold image: within a pixel or two of the centre.
        EXPECT_NEAR(click.x, inside.centre_x(), 2);
        EXPECT_NEAR(click.y, inside.centre_y(), 2);
        EXPECT_GT(std::abs(click.y - outside.centre_y()), 100);
    }
}

TEST(WindowsEngineData, NoLanguageDataNamesEveryPlaceTried) {
    SceneProcess scene = scene_of(word_scene);
    const auto folder = fresh_folder(u8"without-data");
    ProgramFromFile program(copy_of_the_program(folder));
    program.press("start_button");
    EXPECT_TRUE(program.wait_for_label("status_label", "Статус: ошибка", red_colour, 30s));
    const std::string errors = program.process().error_output();
    EXPECT_THAT(errors, HasSubstr(R"(C:\Program Files\Tesseract-OCR\tessdata (beside the )"
                                  R"(engine at TESSERACT_PATH))"));
    EXPECT_THAT(errors, HasSubstr(utf8(folder / "tessdata") + " (beside glimmertap.exe)"));
    EXPECT_THAT(errors, HasSubstr("(TESSDATA_PREFIX is not set)"));
    EXPECT_TRUE(scene.presses().empty());
}

TEST(WindowsEngineData, DataBesideTheProgramInAFolderWithACyrillicName) {
    SceneProcess scene = scene_of(word_scene);
    const auto folder = fresh_folder(u8"Программы/Глиммертап");
    std::filesystem::create_directories(folder / "tessdata");
    const char* data = std::getenv("TESSDATA_PREFIX");
    ASSERT_NE(data, nullptr) << "the tests' language data (TESSDATA_PREFIX) is not set";
    std::filesystem::copy_file(std::filesystem::path(data) / "rus.traineddata",
                               folder / "tessdata" / "rus.traineddata");
    ProgramFromFile program(copy_of_the_program(folder));
    program.press("start_button");
    const FoundLine found = next_click(program.process());
    const Box word = scene.word("Пропустить");
    EXPECT_NEAR(found.x, word.centre_x(), 2);
    EXPECT_NEAR(found.y, word.centre_y(), 2);
}

}  // namespace
}  // namespace testing_support
