// The program binary when things go wrong around it: closed at any moment, parts missing,
// an unusual session.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <thread>

#include "control_window.h"
#include "program_process.h"
#include "support/process_usage.h"
#include "support/scene_process.h"

namespace testing_support {
namespace {

const std::vector<std::string> word_scene{"--text", "1100,640,24,Пропустить"};

struct Usage {
    double megabytes = 0;
    std::size_t threads = 0;
    std::size_t descriptors = 0;
};

Usage usage_of(pid_t pid) {
    return Usage{static_cast<double>(resident_bytes(pid)) / (1 << 20), thread_count(pid),
                 open_descriptors(pid)};
}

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

// Start and Stop pressed as fast as a hand can, and workers stopped in the middle of an
// endless wait: none of them can click again, so none keeps its thread, its connection to
// the display or its engine. Five seconds later the program holds what one ordinary
// scanning run left.
TEST(DesktopProgramFaults, StormsAndLongWaitsLeaveWhatOneRunLeaves) {
    SceneProcess scene(word_scene);
    ProgramProcess program;
    const pid_t pid = program.process().pid();
    program.press("start_button");
    ASSERT_TRUE(program.process().wait_for_prefix("Найдено:", 20s))
        << program.process().error_output();
    program.press("stop_button");
    std::this_thread::sleep_for(5s);
    const Usage one_run = usage_of(pid);

    auto expect_as_one_run = [&](const char* what) {
        std::this_thread::sleep_for(5s);
        const Usage now = usage_of(pid);
        std::printf("%s: %.1f MB (one run %.1f MB), %zu threads (%zu), %zu descriptors (%zu)\n",
                    what, now.megabytes, one_run.megabytes, now.threads, one_run.threads,
                    now.descriptors, one_run.descriptors);
        ASSERT_EQ(program.process().wait(0ms), std::nullopt)
            << what << ": the program ended: " << program.process().error_output();
        EXPECT_LE(now.megabytes, one_run.megabytes + 15) << what;
        EXPECT_EQ(now.threads, one_run.threads) << what;
        EXPECT_EQ(now.descriptors, one_run.descriptors) << what;
    };
    for (int pair = 0; pair < 20; ++pair) {
        program.press("start_button");
        program.press("stop_button");
    }
    expect_as_one_run("after 20 Start/Stop pairs");

    program.type_into("interval_entry", "1e308");
    for (int pair = 0; pair < 10; ++pair) {
        program.press("start_button");
        ASSERT_TRUE(program.process().wait_for_prefix("Найдено:", 20s));
        program.press("stop_button");
    }
    expect_as_one_run("after 10 stops in an endless wait");
    EXPECT_TRUE(program.label_shows("status_label", "Статус: остановлена", red_colour));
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
