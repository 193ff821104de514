// Runs on a private Xvfb display (see tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "platform/x11/x11_capture.h"
#include "platform/x11/x11_display.h"
#include "support/scene_process.h"

namespace scan {
namespace {

using testing_support::SceneProcess;

// Draws known coloured rectangles on a 1920 by 1080 screen, captures it through X11Capture and
// compares single pixels with the colours drawn. One test takes the whole screen, the other an
// area tall enough to need more than one band. Both read colours through pixel(), which ignores
// the result of pixGetRGBPixel: a failed read leaves black, a colour that no check expects. Each
// test captures twice with the same object, so state left over from the first round would show in
// the second.
std::array<int, 3> pixel(const Image& image, int x, int y) {
    int r = 0, g = 0, b = 0;
    pixGetRGBPixel(image.get(), x, y, &r, &g, &b);
    return {r, g, b};
}

TEST(DesktopCapture, GivesTheWholeScreenPixelForPixel) {
    SceneProcess scene({"--fill", "102030", "--rect", "0,0,1,1,0000ff", "--rect",
                        "100,50,40,30,ff0000", "--rect", "1919,1079,1,1,00ff00"});
    platform::X11Display display;
    platform::X11Capture capture(display.get());
    // Checked for null before it becomes a std::string, which cannot be built from a null pointer.
    // "1" expects shared memory; any other value expects it unused.
    const char* expect_shm = std::getenv("GLIMMERTAP_EXPECT_SHM");
    ASSERT_NE(expect_shm, nullptr) << "the test runner says which capture path to expect";
    EXPECT_EQ(capture.uses_shared_memory(), std::string(expect_shm) == "1");

    for (int round = 0; round < 2; ++round) {  // the second capture reuses the segment
        const Image image = capture.capture_screen();
        ASSERT_EQ(pixGetWidth(image.get()), 1920);
        ASSERT_EQ(pixGetHeight(image.get()), 1080);
        EXPECT_EQ(pixel(image, 0, 0), (std::array{0, 0, 255}));
        EXPECT_EQ(pixel(image, 1, 0), (std::array{0x10, 0x20, 0x30}));
        EXPECT_EQ(pixel(image, 100, 50), (std::array{255, 0, 0}));
        // The rectangle 100,50,40,30 covers x 100 to 139 and y 50 to 79, so this is its last pixel
        // and x 140 is fill again.
        EXPECT_EQ(pixel(image, 139, 79), (std::array{255, 0, 0}));
        EXPECT_EQ(pixel(image, 140, 79), (std::array{0x10, 0x20, 0x30}));
        EXPECT_EQ(pixel(image, 1919, 1079), (std::array{0, 255, 0}));
    }
}

// An area is read in bands of rows; rows on either side of a band's end must land in the
// right place, and nothing outside the area may show.
TEST(DesktopCapture, GivesAnAreaPixelForPixelAcrossItsBands) {
    const Region area{100, 50, 1000, 700};
    // A row takes 1000 * 4 = 4000 bytes and the division drops a part row, so rows band - 1 and
    // band lie on either side of the first band's end.
    const int band =
        platform::X11Capture::band_bytes / (area.width * 4);  // 24-bit depth: 4 bytes a pixel
    ASSERT_LT(band + 1, area.height);
    auto row_rect = [&](int row, const char* colour) {
        return std::to_string(area.x) + "," + std::to_string(area.y + row) + "," +
               std::to_string(area.width) + ",1," + colour;
    };
    // White touches the area above (y 49) and on the right (x 1100), so a read that is off by one
    // there brings in white. The blue pixel at 1099,749 is the area's last, found at 999,699 in
    // the image.
    SceneProcess scene({"--fill", "102030", "--rect", "99,49,1002,1,ffffff", "--rect",
                        row_rect(band - 1, "ff0000"), "--rect", row_rect(band, "00ff00"), "--rect",
                        "1099,749,1,1,0000ff", "--rect", "1100,50,1,700,ffffff"});
    platform::X11Display display;
    platform::X11Capture capture(display.get());
    EXPECT_EQ(capture.screen_area(), (Region{0, 0, 1920, 1080}));

    for (int round = 0; round < 2; ++round) {
        const Image image = capture.capture_area(area);
        ASSERT_EQ(pixGetWidth(image.get()), 1000);
        ASSERT_EQ(pixGetHeight(image.get()), 700);
        EXPECT_EQ(pixel(image, 0, 0), (std::array{0x10, 0x20, 0x30}));
        EXPECT_EQ(pixel(image, 999, band - 2), (std::array{0x10, 0x20, 0x30}));
        EXPECT_EQ(pixel(image, 0, band - 1), (std::array{255, 0, 0}));
        EXPECT_EQ(pixel(image, 999, band - 1), (std::array{255, 0, 0}));
        EXPECT_EQ(pixel(image, 0, band), (std::array{0, 255, 0}));
        EXPECT_EQ(pixel(image, 999, band), (std::array{0, 255, 0}));
        EXPECT_EQ(pixel(image, 500, band + 1), (std::array{0x10, 0x20, 0x30}));
        EXPECT_EQ(pixel(image, 998, 699), (std::array{0x10, 0x20, 0x30}));
        EXPECT_EQ(pixel(image, 999, 699), (std::array{0, 0, 255}));
    }
}

}  // namespace
}  // namespace scan
