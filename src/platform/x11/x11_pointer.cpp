/*
 * Makes a click out of three synthetic XTEST events: a move, a press and a release. The
 * constructor refuses a display without the extension, so click_at does not test for it again.
 */
#include "platform/x11/x11_pointer.h"

#include <stdexcept>
#include <string>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "platform/x11/x11_display.h"
#include "scan/failure.h"

namespace platform {

X11Pointer::X11Pointer(Display* display) : display_(display) {
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (XTestQueryExtension(display_, &event_base, &error_base, &major, &minor) == False) {
        throw scan::Failure("the X display has no XTEST extension, so clicks cannot be made",
                            "у дисплея X нет расширения XTEST, поэтому нажимать нельзя");
    }
}

void X11Pointer::click_at(int x, int y) {
    constexpr unsigned primary_button = 1;
    X11ErrorTrap trap(display_);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XTestFakeButtonEvent(display_, primary_button, True, CurrentTime);
    XTestFakeButtonEvent(display_, primary_button, False, CurrentTime);
    // Xlib only queues the three requests above. Waiting for the server here ties an error to this
    // click, so the exception can name its coordinates.
    if (const std::string error = trap.sync(); !error.empty()) {
        throw scan::Failure(
            "the click at " + std::to_string(x) + ", " + std::to_string(y) + " failed: " + error,
            "нажатие в точке " + std::to_string(x) + ", " + std::to_string(y) + " не удалось");
    }
}

}  // namespace platform
