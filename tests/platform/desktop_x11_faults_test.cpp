// The X11 backend when the X server misbehaves. Each test has a private X server of its own
// (the one the suite runs on stays as it is).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/x11/x11_capture.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_own_windows.h"
#include "platform/x11/x11_pointer.h"
#include "scan/read_screen.h"
#include "support/child_process.h"
#include "support/private_x_server.h"

namespace platform {
namespace {

using testing_support::PrivateXServer;
using testing_support::ScopedDisplay;

// Xlib ends the whole process when a connection breaks, from whichever thread noticed; a
// worker's connection may only end that worker.
TEST(DesktopX11Faults, BrokenConnectionIsAnErrorNotTheEndOfTheProcess) {
    PrivateXServer server;
    const ScopedDisplay on(server.display());
    X11Display display;
    X11Capture capture(display.get());
    X11Pointer pointer(display.get());
    X11OwnWindows own_windows(display.get(), "glimmertap");
    EXPECT_EQ(pixGetWidth(capture.capture_screen().get()), 1920);

    server.kill();
    try {
        capture.capture_screen();
        FAIL() << "a capture from a server that is gone";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), testing::HasSubstr("the connection to the X server was lost"));
    }
    EXPECT_THROW(pointer.click_at(10, 10), std::runtime_error);
    EXPECT_FALSE(own_windows.shows_own_window_at({10, 10}));
}

// A monitor added or removed, a resolution changed: the screen changes size between reading
// its size and reading its pixels. Each reading follows the new size.
TEST(DesktopX11Faults, ReadingFollowsAScreenThatChangesSize) {
    PrivateXServer server;
    const ScopedDisplay on(server.display());
    X11Display display;
    X11Capture capture(display.get());
    scan::Recogniser recogniser;
    std::atomic<bool> changing = true;
    std::thread resizer([&] {
        for (int change = 0; change < 40; ++change) {
            testing_support::run_command(
                {"xrandr", "--fb", change % 2 == 0 ? "1024x768" : "1920x1080"},
                {{"DISPLAY", server.display()}});
        }
        changing = false;
    });
    int readings = 0;
    try {
        while (changing) {
            scan::read_screen(capture, recogniser, std::nullopt);
            scan::read_screen(capture, recogniser, scan::Region{900, 600, 200, 150});
            ++readings;
        }
    } catch (const std::exception& error) {
        ADD_FAILURE() << "reading " << readings << ": " << error.what();
    }
    resizer.join();
    EXPECT_GT(readings, 0);
}

}  // namespace
}  // namespace platform
