#pragma once

#include "platform/pointer.h"

struct _XDisplay;

namespace platform {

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

}  // namespace platform
