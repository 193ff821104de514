#pragma once

#include <string>

#include "scan/failure.h"
#include "scan/image.h"
#include "scan/region.h"

namespace platform {

// The screen changed its size while it was being captured. Capturing again, with the new
// size, works.
class ScreenChanged : public scan::Failure {
  public:
    explicit ScreenChanged(const std::string& english)
        : scan::Failure(english, "экран менял размер, пока его снимали") {}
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
