#pragma once

#include <array>

#include <windows.h>

#include "platform/pointer.h"
#include "platform/windows/virtual_screen.h"

namespace platform {

// Clicks with SendInput: the pointer moved in absolute coordinates over the whole virtual
// screen, then the primary button pressed and released where it is.
class WindowsPointer : public Pointer {
  public:
    void click_at(int x, int y) override;
};

// Moves the pointer to the grid point: SendInput's absolute move, then, where the pointer
// did not land on that very pixel (wine scales the absolute coordinates at 96 dots per inch,
// so under a larger scale it reaches every second pixel only), SetCursorPos. Throws
// scan::Failure when Windows refuses the input.
void move_pointer(scan::ScreenPoint point);

// SendInput's absolute coordinate (0 to 65535 across the virtual screen) that lands on
// pixel `pixel` of `extent` pixels: the middle of the pixel, so that Windows' scaling back
// to pixels, rounding down, gives that pixel.
LONG normalised_coordinate(int pixel, int extent);

// The inputs of a click at the grid point: the move, the press and the release. With the
// buttons swapped (a left-handed set-up) the primary button is the right one.
std::array<INPUT, 3> click_inputs(scan::ScreenPoint point, const VirtualScreen& screen,
                                  bool buttons_swapped);

}  // namespace platform
