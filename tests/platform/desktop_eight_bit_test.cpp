// Runs on an Xvfb of 8-bit colour (see tests/CMakeLists.txt).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/x11/x11_capture.h"
#include "platform/x11/x11_display.h"

namespace platform {
namespace {

// Pixel values of such a screen are indices into a colour map: read as colours they would
// be black everywhere, and scanning would find nothing, for ever, as if all were well.
TEST(DesktopEightBit, ScreenOfAColourMapIsAnErrorWithItsReason) {
    X11Display display;
    try {
        X11Capture capture(display.get());
        FAIL() << "a capture of an 8-bit screen was made";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), testing::HasSubstr("8-bit colour"));
    }
}

}  // namespace
}  // namespace platform
