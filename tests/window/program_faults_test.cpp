// The program binary when things go wrong around it: closed at any moment, parts missing,
// an unusual session.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <thread>

#include "control_window.h"
#include "program_process.h"
#include "support/scene_process.h"

namespace testing_support {
namespace {

const std::vector<std::string> word_scene{"--text", "1100,640,24,Пропустить"};

bool has_sanitizer_report(const std::string& error_output) {
    return error_output.find("Sanitizer") != std::string::npos ||
           error_output.find("runtime error") != std::string::npos;
}

TEST(DesktopProgramFaults, CloseAtRandomPointsOfTheCycleEndsAtOnce) {
    SceneProcess scene(word_scene);
    std::mt19937 random(1215);
    // A cycle is about a quarter second of reading, the 2-second pause and the interval.
    std::uniform_int_distribution<int> delay_ms(0, 3200);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ProgramProcess program;
        program.press("start_button");
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
        const auto asked = std::chrono::steady_clock::now();
        program.request_close();
        const auto code = program.process().wait(5s);
        ASSERT_TRUE(code.has_value()) << "still running";
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
        EXPECT_EQ(*code, 0);
        const std::string errors = program.process().error_output();
        EXPECT_FALSE(has_sanitizer_report(errors)) << errors;
    }
}

TEST(DesktopProgramFaults, MissingLanguageDataShowsTheErrorState) {
    const auto empty = std::filesystem::path(testing::TempDir()) / "empty-tessdata";
    std::filesystem::create_directories(empty);
    SceneProcess scene(word_scene);
    ProgramProcess program({{"TESSDATA_PREFIX", empty.string()}});
    program.press("start_button");
    EXPECT_TRUE(program.wait_for_label("status_label", "Статус: ошибка", red_colour));
    const std::string errors = program.process().error_output();
    EXPECT_THAT(errors, testing::HasSubstr("glimmertap: scanning stopped: the recognition engine "
                                           "cannot load its \"rus\" language data from '" +
                                           empty.string() + "'"));
    EXPECT_TRUE(scene.presses().empty());
    // Start works again and begins a fresh worker (which fails the same way).
    program.press("start_button");
    EXPECT_TRUE(program.wait_for_label("status_label", "Статус: ошибка", red_colour));
    EXPECT_EQ(program.process().wait(0ms), std::nullopt) << "the program ended";
}

// A Wayland desktop that offers no way to read the screen or click: the window still
// shows, and Start ends in the error state with the reason, instead of scanning a black
// screen as if all were well.
TEST(DesktopProgramFaults, UnsupportedWaylandDesktopShowsTheErrorState) {
    SceneProcess scene(word_scene);
    ProgramProcess program(
        {{"WAYLAND_DISPLAY", "wayland-glimmertap-none"}, {"XDG_SESSION_TYPE", "wayland"}});
    program.press("start_button");
    EXPECT_TRUE(program.wait_for_label("status_label", "Статус: ошибка", red_colour));
    EXPECT_THAT(program.process().error_output(),
                testing::HasSubstr("glimmertap: scanning stopped: this Wayland desktop does not "
                                   "let programs read the screen or click"));
    EXPECT_TRUE(scene.presses().empty());
}

// Run on a display without MIT-SHM: plain XGetImage serves, and scanning works.
TEST(DesktopProgramWithoutShm, StillFindsAndClicks) {
    SceneProcess scene(word_scene);
    ProgramProcess program;
    program.press("start_button");
    ASSERT_TRUE(program.process().wait_for_prefix("Найдено:", 20s))
        << program.process().error_output();
    EXPECT_EQ(scene.presses(1, 5s).size(), 1u);
}

}  // namespace
}  // namespace testing_support
