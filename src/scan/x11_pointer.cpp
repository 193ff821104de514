/*
 * Makes clicks through XTEST and reads the pointer's position. The constructor throws if the
 * display lacks the extension, so click_at can issue its events without checking again;
 * query_pointer needs no XTEST.
 */
#include "scan/x11_pointer.h"

#include <stdexcept>
#include <string>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "scan/x11_display.h"

namespace scan {

X11Pointer::X11Pointer(Display* display) : display_(display) {
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (XTestQueryExtension(display_, &event_base, &error_base, &major, &minor) == False) {
        throw std::runtime_error("the X display has no XTEST extension, so clicks cannot be made");
    }
}

void X11Pointer::click_at(int x, int y) {
    constexpr unsigned primary_button = 1;
    X11ErrorTrap trap(display_);
    // The motion goes first because XTEST button events carry no position: they land wherever the
    // pointer is.
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XTestFakeButtonEvent(display_, primary_button, True, CurrentTime);
    XTestFakeButtonEvent(display_, primary_button, False, CurrentTime);
    if (const std::string error = trap.sync(); !error.empty()) {
        throw std::runtime_error("the click at " + std::to_string(x) + ", " + std::to_string(y) +
                                 " failed: " + error);
    }
}

std::optional<ScreenPoint> query_pointer(Display* display) {
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned mask = 0;
    // XQueryPointer returns False when the pointer is on another screen of the display; root_x and
    // root_y would then belong to that screen's root window.
    if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y, &x, &y,
                      &mask) == False) {
        return std::nullopt;
    }
    return ScreenPoint{root_x, root_y};
}

}  // namespace scan
