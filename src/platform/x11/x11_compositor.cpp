#include "platform/x11/x11_compositor.h"

#include <string>

#include <X11/Xlib.h>

namespace platform {

bool compositor_running(Display* display) {
    // A compositing manager owns the selection _NET_WM_CM_S<screen> (EWMH).
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.c_str(), False);
    return XGetSelectionOwner(display, selection) != None;
}

}  // namespace platform
