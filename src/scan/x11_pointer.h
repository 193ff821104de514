#pragma once

#include <optional>

#include "scan/pointer.h"
#include "scan/read_screen.h"

struct _XDisplay;

namespace scan {

// Clicks through the XTEST extension.
class X11Pointer : public Pointer {
  public:
    // `display` must outlive the pointer and be used by one thread only. Throws
    // std::runtime_error when the display has no XTEST extension.
    explicit X11Pointer(_XDisplay* display);

    void click_at(int x, int y) override;

  private:
    _XDisplay* display_;
};

// Where the pointer is now, in screen pixels (root window coordinates); empty when the
// server cannot say.
std::optional<ScreenPoint> query_pointer(_XDisplay* display);

}  // namespace scan
