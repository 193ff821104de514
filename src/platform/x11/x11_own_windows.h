#pragma once

#include <string>

#include "platform/own_windows.h"

struct _XDisplay;

namespace platform {

// Asks the X server which top-level window shows at a point, and whether it is one of this
// program's: its class (WM_CLASS) is the program's, as with every copy of the program.
class X11OwnWindows : public OwnWindows {
  public:
    // `display` must outlive this and be used by one thread only.
    X11OwnWindows(_XDisplay* display, std::string window_class);

    bool shows_own_window_at(scan::ScreenPoint point) override;

  private:
    _XDisplay* display_;
    std::string window_class_;
};

}  // namespace platform
