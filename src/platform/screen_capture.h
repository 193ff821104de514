#pragma once

#include <stdexcept>

#include "scan/image.h"
#include "scan/region.h"

namespace platform {

// The screen changed its size while it was being captured. Capturing again, with the new
// size, works.
class ScreenChanged : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Takes pictures of the screen. One implementation per platform.
class ScreenCapture {
  public:
    virtual ~ScreenCapture() = default;
    // The whole screen (every monitor) as a rectangle at (0, 0). Throws on failure.
    virtual scan::Region screen_area() = 0;
    // The pixels of `area`, which lies on the screen: one image pixel per screen pixel.
    // Throws ScreenChanged when the screen no longer holds the area, other errors otherwise.
    virtual scan::Image capture_area(const scan::Region& area) = 0;

    scan::Image capture_screen() { return capture_area(screen_area()); }
};

}  // namespace platform
