#include "scan/x11_compositor.h"

#include <string>

#include <X11/Xlib.h>

#include "scan/x11_display.h"

namespace scan {

bool compositor_running() {
    X11Display display;
    // A compositing manager owns the selection _NET_WM_CM_S<screen> (EWMH).
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display.get()));
    const Atom selection = XInternAtom(display.get(), name.c_str(), False);
    return XGetSelectionOwner(display.get(), selection) != None;
}

}  // namespace scan
