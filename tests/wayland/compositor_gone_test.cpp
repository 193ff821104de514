// The Wayland compositor goes away while the program scans: the program ends once, with
// status 1 and its own line, as when an X server goes away. This test's own process is not a
// client of the compositor (it runs on the toolkit's offscreen platform), so it outlives it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "window/program_process.h"

namespace testing_support {
namespace {

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// sway's process, from the name of its IPC socket (sway-ipc.UID.PID.sock).
pid_t sway_pid() {
    const std::string socket = std::getenv("SWAYSOCK");
    const std::size_t end = socket.rfind(".sock");
    const std::size_t start = socket.rfind('.', end - 1);
    return static_cast<pid_t>(std::stol(socket.substr(start + 1, end - start - 1)));
}

TEST(WaylandCompositorGone, EndsTheProgramOnceWithItsOwnLine) {
    ASSERT_NE(std::getenv("SWAYSOCK"), nullptr) << "run under tests/support/with_sway";
    // The program chooses its own platform; nothing on the screen to find, so that it reads
    // the screen again and again.
    ProgramProcess program({{"QT_QPA_PLATFORM", std::nullopt}});
    program.press("start_button");
    std::mt19937 random(std::random_device{}());
    const int delay_ms = std::uniform_int_distribution<int>(200, 1500)(random);
    SCOPED_TRACE("the compositor killed " + std::to_string(delay_ms) + " ms after Start");
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    ASSERT_EQ(kill(sway_pid(), SIGKILL), 0);
    const auto code = program.process().wait(patience);
    ASSERT_TRUE(code.has_value()) << "still running";
    const std::string errors = program.process().error_output();
    EXPECT_EQ(*code, 1) << errors;
    EXPECT_EQ(count_of(errors, "glimmertap: the connection to the display was lost\n"), 1u)
        << errors;
    EXPECT_EQ(errors.find("The Wayland connection"), std::string::npos) << errors;
}

}  // namespace
}  // namespace testing_support
