/*
 * Turns a click at a grid point into SendInput calls: the pointer is moved first and corrected if
 * needed, then the press and release go out. Those two carry no position and act where
 * move_pointer() left the pointer, so the order matters. Input that Windows does not accept ends
 * in a scan::Failure naming the point.
 */
#include "platform/windows/windows_pointer.h"

#include <string>

#include "scan/failure.h"

namespace platform {

// For pixel 1919 of 1920 this gives 3839 * 65536 / 3840 = 65518, which scales back to 1919.47 and
// so to 1919. The product passes 32 bits from pixel 16384 on, hence long long.
LONG normalised_coordinate(int pixel, int extent) {
    constexpr long long span = 65536;
    return static_cast<LONG>((2LL * pixel + 1) * span / (2LL * extent));
}

std::array<INPUT, 3> click_inputs(scan::ScreenPoint point, const VirtualScreen& screen,
                                  bool buttons_swapped) {
    std::array<INPUT, 3> inputs{};
    for (INPUT& input : inputs) {
        input.type = INPUT_MOUSE;
    }
    inputs[0].mi.dx = normalised_coordinate(point.x, screen.width);
    inputs[0].mi.dy = normalised_coordinate(point.y, screen.height);
    // Without MOUSEEVENTF_VIRTUALDESK the absolute coordinates would span the primary monitor
    // alone.
    inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
    // Button flags name the physical buttons; Windows swaps them for the programs.
    inputs[1].mi.dwFlags = buttons_swapped ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
    inputs[2].mi.dwFlags = buttons_swapped ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
    return inputs;
}

namespace {

[[noreturn]] void refused(scan::ScreenPoint point) {
    const std::string where = std::to_string(point.x) + ", " + std::to_string(point.y);
    const std::string error = std::to_string(GetLastError());
    throw scan::Failure(
        "the click at " + where + " was refused (SendInput, error " + error +
            "): Windows blocks input while a secure desktop is shown, and into the windows "
            "of programs run as administrator unless this one is too",
        "нажатие в точке " + where + " отклонено (SendInput, ошибка " + error +
            "): Windows не пропускает ввод, пока показан защищённый рабочий стол, и в окна "
            "программ, запущенных от имени администратора, если эта запущена не так");
}

}  // namespace

void move_pointer(scan::ScreenPoint point) {
    const VirtualScreen screen = virtual_screen();
    INPUT move = click_inputs(point, screen, false)[0];
    if (SendInput(1, &move, sizeof(INPUT)) != 1) {
        refused(point);
    }
    const scan::ScreenPoint target = screen.to_windows(point);
    POINT at{};
    if (GetCursorPos(&at) != 0 && (at.x != target.x || at.y != target.y)) {
        SetCursorPos(target.x, target.y);
    }
}

void WindowsPointer::click_at(int x, int y) {
    move_pointer({x, y});
    std::array<INPUT, 3> inputs =
        click_inputs({x, y}, virtual_screen(), GetSystemMetrics(SM_SWAPBUTTON) != 0);
    // The move, inputs[0], is left out: sending it again could undo the correction by
    // SetCursorPos. One call for both events keeps other input from coming between them.
    if (SendInput(2, &inputs[1], sizeof(INPUT)) != 2) {
        refused({x, y});
    }
}

}  // namespace platform
