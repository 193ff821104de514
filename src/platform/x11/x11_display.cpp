#include "platform/x11/x11_display.h"

#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include <X11/Xlib.h>

namespace platform {
namespace {

thread_local X11ErrorTrap* active_trap = nullptr;
thread_local std::string trapped_error;
int (*previous_handler)(Display*, XErrorEvent*) = nullptr;

int handle_error(Display* display, XErrorEvent* event) {
    if (active_trap != nullptr) {
        if (trapped_error.empty()) {
            char text[256] = {};
            XGetErrorText(display, event->error_code, text, sizeof text);
            trapped_error = std::string(text) + " (request " +
                            std::to_string(static_cast<int>(event->request_code)) + "." +
                            std::to_string(static_cast<int>(event->minor_code)) + ")";
        }
        return 0;
    }
    return previous_handler != nullptr ? previous_handler(display, event) : 0;
}

void install_error_handler() {
    static std::once_flag installed;
    std::call_once(installed, [] { previous_handler = XSetErrorHandler(handle_error); });
}

}  // namespace

X11Display::X11Display() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) {
        const char* name = std::getenv("DISPLAY");
        throw std::runtime_error(std::string("cannot open the X display '") +
                                 (name != nullptr ? name : "") + "'");
    }
    install_error_handler();
}

X11Display::~X11Display() {
    XCloseDisplay(display_);
}

X11ErrorTrap::X11ErrorTrap(Display* display) : display_(display), outer_(active_trap) {
    XSync(display_, False);  // errors of earlier requests are not ours
    active_trap = this;
    trapped_error.clear();
}

X11ErrorTrap::~X11ErrorTrap() {
    XSync(display_, False);
    active_trap = outer_;
    trapped_error.clear();
}

std::string X11ErrorTrap::sync() {
    XSync(display_, False);
    return trapped_error;
}

}  // namespace platform
