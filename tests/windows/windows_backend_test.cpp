// The Windows backend's parts that need no screen: the coordinates of SendInput, the
// buttons of a left-handed set-up, the copy of GDI's pixels, the names of the program's
// copies, the grid against Windows' coordinates, and the pointer positions kept from
// Windows' own messages. Real Windows behaviour that wine does not show (a left-handed
// mouse, Windows' own scaling of absolute coordinates) is checked here.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <windows.h>

#include "platform/windows/virtual_screen.h"
#include "platform/windows/windows_capture.h"
#include "platform/windows/windows_own_windows.h"
#include "platform/windows/windows_pointer.h"
#include "platform/windows/windows_pointer_events.h"

namespace platform {
namespace {

// Every pixel of screens of many widths lands where it is meant to, both as Windows and
// wine scale the absolute coordinate back (rounding down over 65536 steps) and as the
// documentation reads (65535 is the last pixel, rounded to the nearest).
TEST(WindowsPointer, AbsoluteCoordinatesLandOnTheirPixel) {
    for (const int extent : {1, 2, 3, 7, 800, 1080, 1366, 1920, 3200, 3840, 5120, 7680, 15360}) {
        for (int pixel = 0; pixel < extent; ++pixel) {
            const long long value = normalised_coordinate(pixel, extent);
            ASSERT_GE(value, 0);
            ASSERT_LE(value, 65535);
            ASSERT_EQ(value * extent >> 16, pixel) << "extent " << extent;
            if (extent > 1) {
                ASSERT_EQ(std::llround(static_cast<double>(value) * (extent - 1) / 65535), pixel)
                    << "extent " << extent;
            }
        }
    }
}

TEST(WindowsPointer, ClickMovesOverTheVirtualScreenThenPressesThePrimaryButton) {
    const VirtualScreen screen{-1920, 0, 3200, 1080};
    const auto right_handed = click_inputs({1920, 540}, screen, false);
    EXPECT_EQ(
        right_handed[0].mi.dwFlags,
        static_cast<DWORD>(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK));
    EXPECT_EQ(right_handed[0].mi.dx * 3200 >> 16, 1920);
    EXPECT_EQ(right_handed[0].mi.dy * 1080 >> 16, 540);
    EXPECT_EQ(right_handed[1].mi.dwFlags, static_cast<DWORD>(MOUSEEVENTF_LEFTDOWN));
    EXPECT_EQ(right_handed[2].mi.dwFlags, static_cast<DWORD>(MOUSEEVENTF_LEFTUP));
    for (const INPUT& input : right_handed) {
        EXPECT_EQ(input.type, static_cast<DWORD>(INPUT_MOUSE));
    }
    // Swapped buttons: the primary button is the physical right one.
    const auto left_handed = click_inputs({1920, 540}, screen, true);
    EXPECT_EQ(left_handed[1].mi.dwFlags, static_cast<DWORD>(MOUSEEVENTF_RIGHTDOWN));
    EXPECT_EQ(left_handed[2].mi.dwFlags, static_cast<DWORD>(MOUSEEVENTF_RIGHTUP));
}

TEST(VirtualScreen, GridStartsAtTheTopLeftOfEveryMonitor) {
    const VirtualScreen screen{-1920, -200, 3200, 1280};
    EXPECT_EQ(screen.to_windows({0, 0}), (scan::ScreenPoint{-1920, -200}));
    EXPECT_EQ(screen.to_grid({0, 0}), (scan::ScreenPoint{1920, 200}));
    EXPECT_EQ(screen.to_grid(screen.to_windows({123, 456})), (scan::ScreenPoint{123, 456}));
}

TEST(WindowsCapture, GdiPixelsBecomeTheImagesColours) {
    // Two rows of three pixels (blue, green, red and an unused byte each), four pixels apart.
    const std::vector<std::uint8_t> gdi{
        0x00, 0x00, 0xff, 0x00, 0x00, 0xff, 0x00, 0x00,
        0x00, 0x00, 0x7f, 0xff, 0xaa, 0xaa, 0xaa, 0xaa,  // beyond the width
        0x10, 0x20, 0x30, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0x00, 0x00, 0x00, 0xbb, 0xbb, 0xbb, 0xbb,
    };
    const scan::Image image = scan::make_image(3, 3);
    auto pixel = [&](int x, int y) {
        l_uint32 value = 0;
        pixGetPixel(image.get(), x, y, &value);
        return value;
    };
    const l_uint32 untouched = pixel(0, 0);
    copy_gdi_rows(gdi.data(), 4, image.get(), 1, 2);
    EXPECT_EQ(pixel(0, 0), untouched) << "row 0 is not among the rows copied";
    EXPECT_EQ(pixel(0, 1), scan::rgb_pixel(0xff, 0, 0));
    EXPECT_EQ(pixel(1, 1), scan::rgb_pixel(0, 0xff, 0));
    EXPECT_EQ(pixel(2, 1), scan::rgb_pixel(0x7f, 0, 0));
    EXPECT_EQ(pixel(0, 2), scan::rgb_pixel(0x30, 0x20, 0x10));
    EXPECT_EQ(pixel(1, 2), scan::rgb_pixel(0xff, 0xff, 0xff));
    EXPECT_EQ(pixel(2, 2), scan::rgb_pixel(0, 0, 0xff));
}

struct NameCase {
    const wchar_t* image;
    const wchar_t* own;
    bool same;
};

class SameProgramName : public testing::TestWithParam<NameCase> {};

TEST_P(SameProgramName, ComparesFileNamesAsWindowsDoes) {
    EXPECT_EQ(same_program_name(GetParam().image, GetParam().own), GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SameProgramName,
    testing::Values(NameCase{LR"(C:\Program Files\Glimmertap\glimmertap.exe)",
                             LR"(D:\copy\GLIMMERTAP.EXE)", true},
                    NameCase{LR"(C:\Users\Иван\Загрузки\Глиммер.exe)", LR"(C:\ГЛИММЕР.EXE)", true},
                    NameCase{L"Z:/build/glimmertap.exe", LR"(C:\glimmertap.exe)", true},
                    NameCase{LR"(C:\Windows\explorer.exe)", LR"(C:\glimmertap.exe)", false},
                    NameCase{LR"(C:\glimmertap.exe.old)", LR"(C:\glimmertap.exe)", false},
                    // A process that could not be asked.
                    NameCase{L"", LR"(C:\glimmertap.exe)", false}));

// A plain window of the test's own at a known place, to receive made-up messages.
class PointerMessages : public testing::Test {
  protected:
    HWND window = CreateWindowExW(0, L"STATIC", L"pointer messages", WS_POPUP, 300, 200, 400, 300,
                                  nullptr, nullptr, nullptr, nullptr);
    WindowsPointerEvents events;

    ~PointerMessages() override { DestroyWindow(window); }

    void deliver(UINT message, int x, int y, DWORD time) {
        MSG msg{};
        msg.hwnd = window;
        msg.message = message;
        msg.lParam = MAKELPARAM(x, y);
        msg.time = time;
        EXPECT_FALSE(events.nativeEventFilter("windows_generic_MSG", &msg, nullptr))
            << "the toolkit must still see every message";
    }
};

TEST_F(PointerMessages, EachEventGetsItsOwnMessagesScreenPosition) {
    ASSERT_NE(window, nullptr);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    auto at = [&](int x, int y) { return scan::ScreenPoint{origin.x + x, origin.y + y}; };
    deliver(WM_LBUTTONDOWN, 10, 20, 1000);
    deliver(WM_MOUSEMOVE, 11, 21, 1001);
    deliver(WM_MOUSEMOVE, 50, 60, 1002);
    deliver(WM_LBUTTONUP, 51, 61, 1002);
    deliver(WM_RBUTTONDOWN, 1, 1, 1003);  // not the primary button: not kept
    // The toolkit's positions are a pixel off (rounded to its logical pixels); the times
    // are the messages'.
    EXPECT_EQ(events.take(QEvent::MouseButtonPress, 1000, at(11, 21), 2), at(10, 20));
    // The motion of 1001 was dropped by the toolkit: taking 1002 passes over it.
    EXPECT_EQ(events.take(QEvent::MouseMove, 1002, at(49, 59), 2), at(50, 60));
    EXPECT_EQ(events.take(QEvent::MouseMove, 1001, at(11, 21), 2), std::nullopt);
    EXPECT_EQ(events.take(QEvent::MouseButtonRelease, 1002, at(52, 62), 2), at(51, 61));
    EXPECT_EQ(events.take(QEvent::MouseButtonPress, 1003, at(1, 1), 2), std::nullopt);
}

// Where the toolkit stamps events with its own clock (under wine), the event is the first
// of its kind near the toolkit's position.
TEST_F(PointerMessages, EventsWithTheToolkitsOwnTimeAreFoundByPlace) {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    auto at = [&](int x, int y) { return scan::ScreenPoint{origin.x + x, origin.y + y}; };
    deliver(WM_LBUTTONDOWN, 301, 201, 5000);
    deliver(WM_MOUSEMOVE, 305, 205, 5010);
    deliver(WM_MOUSEMOVE, 401, 301, 5020);
    deliver(WM_LBUTTONUP, 401, 301, 5030);
    EXPECT_EQ(events.take(QEvent::MouseButtonPress, 7, at(302, 202), 2), at(301, 201));
    EXPECT_EQ(events.take(QEvent::MouseMove, 8, at(402, 302), 2), at(401, 301))
        << "a motion far from the event is not the event's";
    // Nothing of the kind near enough: the caller keeps the toolkit's own position.
    EXPECT_EQ(events.take(QEvent::MouseButtonRelease, 9, at(405, 305), 2), std::nullopt);
    EXPECT_EQ(events.take(QEvent::MouseButtonRelease, 9, at(400, 300), 2), at(401, 301));
}

TEST_F(PointerMessages, OtherMessagesAndOtherKindsOfEventAreLeftAlone) {
    MSG msg{};
    msg.hwnd = window;
    msg.message = WM_LBUTTONDOWN;
    msg.time = 5;
    EXPECT_FALSE(events.nativeEventFilter("xcb_generic_event_t", &msg, nullptr));
    EXPECT_EQ(events.take(QEvent::MouseButtonPress, 5, {0, 0}, 100000), std::nullopt);
}

}  // namespace
}  // namespace platform
