#pragma once

#include "platform/screen_capture.h"

struct _XDisplay;

namespace platform {

// Whether the X server is Xwayland, the X server of a Wayland desktop: it has the XWAYLAND
// extension (Xwayland 23.1 and later) or its input devices are Xwayland's.
bool is_xwayland(_XDisplay* display);

// Whether every pixel of the image is black.
bool all_black(const Pix* image);

// A capture that tells why the whole screen cannot be read under Xwayland: it shows an X
// program only the X programs' windows, on a black root, and none of the Wayland desktop
// (rootless, it refuses to read the root window at all).
class XwaylandCheckedCapture : public ScreenCapture {
  public:
    // Both must outlive this.
    XwaylandCheckedCapture(ScreenCapture& capture, _XDisplay* display);

    scan::Region screen_area() override { return capture_.screen_area(); }
    // Throws that reason when the whole screen is all black or cannot be read, and the
    // server is Xwayland.
    scan::Image capture_area(const scan::Region& area) override;

  private:
    ScreenCapture& capture_;
    _XDisplay* display_;
};

}  // namespace platform
