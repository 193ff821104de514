/*
 * Drives the program under test through Win32 calls: it looks through the visible top-level
 * windows to find it, sends it clicks, keys and a close message, and grabs pixels. A window that
 * was found travels between calls as an integer id and is turned back into a handle at each use.
 * Nothing else is kept from one call to the next, so window positions and the window list are read
 * afresh.
 */
#include "support/windows_desktop_driver.h"

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/toolkit_image.h"
#include "platform/windows/virtual_screen.h"
#include "platform/windows/windows_capture.h"
#include "platform/windows/windows_pointer.h"

namespace testing_support {
namespace {

struct TopLevel {
    HWND window;
    DWORD process;
    std::wstring title;
};

// The visible top-level windows, topmost first.
std::vector<TopLevel> visible_windows() {
    std::vector<TopLevel> found;
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            if (IsWindowVisible(window) != 0) {
                TopLevel top{window, 0, std::wstring(256, L'\0')};
                GetWindowThreadProcessId(window, &top.process);
                // The call returns the number of characters copied without the terminating null,
                // which takes one of the 256 places. A title is therefore cut at 255 characters,
                // and an untitled window ends up with an empty string.
                top.title.resize(static_cast<std::size_t>(
                    GetWindowTextW(window, top.title.data(), static_cast<int>(top.title.size()))));
                reinterpret_cast<std::vector<TopLevel>*>(data)->push_back(top);
            }
            // Returning FALSE would end the enumeration at this window.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Where a window's inside starts, on the grid.
QPoint client_origin(HWND window) {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const scan::ScreenPoint grid = platform::virtual_screen().to_grid({origin.x, origin.y});
    return QPoint(grid.x, grid.y);
}

// Window handles fit in 32 bits (they are shared with 32-bit programs), as the driver's ids do.
unsigned long id_of(HWND window) {
    return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(window));
}

HWND window_of(unsigned long id) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id));
}

// A key is given either by virtual key or by character, with 0 for the other. With a character the
// flag makes Windows take wScan as a UTF-16 unit, so the keyboard layout does not matter.
INPUT key(WORD virtual_key, wchar_t unicode, bool release) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtual_key;
    input.ki.wScan = unicode;
    input.ki.dwFlags = (unicode != 0 ? KEYEVENTF_UNICODE : 0) | (release ? KEYEVENTF_KEYUP : 0);
    return input;
}

}  // namespace

std::unique_ptr<DesktopDriver> desktop_driver() {
    return std::make_unique<WindowsDesktopDriver>();
}

std::optional<DesktopDriver::FoundWindow> WindowsDesktopDriver::find_program_window(
    std::optional<long> pid) {
    // The first match is the topmost one. Without a pid the title alone decides.
    for (const TopLevel& top : visible_windows()) {
        if (top.title == L"Glimmertap" && (!pid || static_cast<long>(top.process) == *pid)) {
            return FoundWindow{id_of(top.window), client_origin(top.window), std::nullopt};
        }
    }
    return std::nullopt;
}

bool WindowsDesktopDriver::overlay_shown(const FoundWindow& control, std::optional<long> pid) {
    const auto control_window = window_of(control.id);
    DWORD process = 0;
    GetWindowThreadProcessId(control_window, &process);
    // A pid from the caller takes the place of the control window's own process.
    if (pid) {
        process = static_cast<DWORD>(*pid);
    }
    // A client rectangle starts at (0, 0), so right and bottom are its width and height. Both must
    // reach 100: a 300x99 window does not count as the overlay.
    for (const TopLevel& top : visible_windows()) {
        RECT rect{};
        if (top.window != control_window && top.process == process &&
            GetClientRect(top.window, &rect) != 0 && rect.right >= 100 && rect.bottom >= 100) {
            return true;
        }
    }
    return false;
}

void WindowsDesktopDriver::click(QPoint at) {
    platform::WindowsPointer().click_at(at.x(), at.y());
}

void WindowsDesktopDriver::type_over(const std::string& text) {
    // Select everything (Ctrl+A), then type over it.
    std::vector<INPUT> inputs{key(VK_CONTROL, 0, false), key('A', 0, false), key('A', 0, true),
                              key(VK_CONTROL, 0, true)};
    // Each character is a press and a release, so "ab" makes eight events together with the four
    // of Ctrl+A. They go out in one SendInput call, which keeps other input from falling between
    // them.
    for (const char c : text) {
        inputs.push_back(key(0, static_cast<wchar_t>(c), false));
        inputs.push_back(key(0, static_cast<wchar_t>(c), true));
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void WindowsDesktopDriver::move_window(const FoundWindow& window, QPoint to) {
    const auto handle = window_of(window.id);
    RECT frame{};
    GetWindowRect(handle, &frame);
    const QPoint inside = client_origin(handle);
    // SetWindowPos places the frame's outer corner, while `to` is meant for the inside, so the
    // inset between them is taken off first. With the frame at grid x 100 and the inside at 108, a
    // `to` of 300 puts the frame at 292.
    const scan::ScreenPoint target = platform::virtual_screen().to_windows(
        {to.x() - (inside.x() - (frame.left - platform::virtual_screen().x)),
         to.y() - (inside.y() - (frame.top - platform::virtual_screen().y))});
    // The flags make Windows ignore the null and the zero size, so only the position changes.
    SetWindowPos(handle, nullptr, target.x, target.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WindowsDesktopDriver::request_close(const FoundWindow& control, std::optional<long>) {
    // Posting returns without waiting for the window to handle the message.
    PostMessageW(window_of(control.id), WM_CLOSE, 0, 0);
}

QImage WindowsDesktopDriver::capture(const QRect& area) {
    platform::WindowsCapture capture;
    // The loop ends by returning an image, or by letting the third ScreenChanged through to the
    // caller. Other exceptions leave at once.
    for (int attempt = 1;; ++attempt) {
        try {
            capture.screen_area();
            const scan::Image pix =
                capture.capture_area(scan::Region{area.x(), area.y(), area.width(), area.height()});
            return platform::to_toolkit_image(pix.get());
        } catch (const platform::ScreenChanged&) {
            // Wine may still be taking in the monitors of a new X server.
            if (attempt == 3) {
                throw;
            }
        }
    }
}

}  // namespace testing_support
