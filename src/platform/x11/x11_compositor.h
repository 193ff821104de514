#pragma once

struct _XDisplay;

namespace platform {

// Whether a compositing manager runs on the X display, so that translucent windows show
// what lies beneath them. Without one (Xvfb, a bare X server), they show plain colour.
bool compositor_running(_XDisplay* display);

}  // namespace platform
