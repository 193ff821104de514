#pragma once

#include "scan/region.h"

namespace platform {

// The Windows virtual screen: the rectangle that holds every monitor, in physical pixels
// (the program is aware of each monitor's scale), where Windows puts it. A monitor left of
// or above the primary one gives it a negative origin. The program's pixel grid is this
// rectangle with its top-left corner at (0, 0).
struct VirtualScreen {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const VirtualScreen&, const VirtualScreen&) = default;

    // A point of the grid in Windows' screen coordinates, and back.
    scan::ScreenPoint to_windows(scan::ScreenPoint grid) const { return {grid.x + x, grid.y + y}; }
    scan::ScreenPoint to_grid(scan::ScreenPoint windows) const {
        return {windows.x - x, windows.y - y};
    }
};

// The virtual screen as it is now.
VirtualScreen virtual_screen();

}  // namespace platform
