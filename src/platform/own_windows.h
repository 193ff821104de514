#pragma once

#include "scan/region.h"

namespace platform {

// Where this program's own windows are. Its control window shows the word it looks for, and
// a click there would keep it from ever reaching the real target; other copies of the
// program running beside it show the word too.
class OwnWindows {
  public:
    virtual ~OwnWindows() = default;
    // Whether what the screen shows at `point` is a window of this program (of any copy of it).
    virtual bool shows_own_window_at(scan::ScreenPoint point) = 0;
};

}  // namespace platform
