#include "platform/x11/x11_own_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/x11/x11_display.h"

namespace platform {
namespace {

// The mapped child of `parent` that contains the root point, or None.
Window child_at(Display* display, Window parent, scan::ScreenPoint point) {
    Window child = None;
    int x = 0, y = 0;
    XTranslateCoordinates(display, DefaultRootWindow(display), parent, point.x, point.y, &x, &y,
                          &child);
    return child;
}

bool has_wm_state(Display* display, Window window) {
    const Atom wm_state = XInternAtom(display, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, wm_state, 0, 0, False, AnyPropertyType,
                                          &type, &format, &items, &left, &data);
    if (data != nullptr) {
        XFree(data);
    }
    return status == Success && type != None;
}

// The application's window that shows at the point: the top-level window there or, under a
// window manager that frames windows, the client window (the one with WM_STATE) inside
// its frame.
Window client_at(Display* display, scan::ScreenPoint point) {
    const Window top = child_at(display, DefaultRootWindow(display), point);
    for (Window window = top; window != None; window = child_at(display, window, point)) {
        if (has_wm_state(display, window)) {
            return window;
        }
    }
    return top;  // no window manager: top-level windows are the clients
}

std::string class_of(Display* display, Window window) {
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) == 0) {
        return {};
    }
    std::string name = hint.res_class != nullptr ? hint.res_class : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
    return name;
}

}  // namespace

X11OwnWindows::X11OwnWindows(Display* display, std::string window_class)
    : display_(display), window_class_(std::move(window_class)) {}

bool X11OwnWindows::shows_own_window_at(scan::ScreenPoint point) {
    // A window may go away between two of these requests; that is no error here.
    X11ErrorTrap trap(display_);
    const Window client = client_at(display_, point);
    return client != None && class_of(display_, client) == window_class_;
}

}  // namespace platform
