#pragma once

#include "scan/image.h"

namespace scan {

// Takes pictures of the whole screen. One implementation per platform.
class ScreenCapture {
  public:
    virtual ~ScreenCapture() = default;
    // The whole screen (every monitor), one image pixel per screen pixel. Throws on failure.
    virtual Image capture_screen() = 0;
};

}  // namespace scan
