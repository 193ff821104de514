#include "platform/x11/x11_display.h"

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <unordered_set>

#include <X11/Xlib.h>

#include "scan/failure.h"

namespace platform {
namespace {

// The error text of a broken connection, as Xlib's requests on it report nothing more.
constexpr const char* connection_broke = "the connection to the X server was lost";

// Connections that broke: Xlib keeps no public record of it.
std::mutex lost_mutex;
std::unordered_set<Display*> lost_displays;

bool broken(Display* display) {
    const std::lock_guard lock(lost_mutex);
    return lost_displays.contains(display);
}

thread_local X11ErrorTrap* active_trap = nullptr;
thread_local std::string trapped_error;
thread_local int trapped_code = 0;
int (*previous_handler)(Display*, XErrorEvent*) = nullptr;

int handle_error(Display* display, XErrorEvent* event) {
    if (active_trap != nullptr) {
        if (trapped_error.empty()) {
            trapped_code = event->error_code;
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

// Returning, instead of ending the process, leaves the connection dead: every later request
// on it returns at once without effect.
void mark_lost(Display* display, void*) {
    const std::lock_guard lock(lost_mutex);
    lost_displays.insert(display);
}

// Xlib's default for a broken connection prints a line and ends the process, from whichever
// thread noticed. Here the connection's exit handler marks it lost instead (see X11Display).
int handle_io_error(Display*) {
    return 0;
}

void install_error_handler() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        previous_handler = XSetErrorHandler(handle_error);
        XSetIOErrorHandler(handle_io_error);
    });
}

}  // namespace

X11Display::X11Display() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) {
        const char* name = std::getenv("DISPLAY");
        const std::string shown = name != nullptr ? name : "";
        throw scan::Failure("cannot open the X display '" + shown + "'",
                            "не удалось открыть дисплей X «" + shown + "»");
    }
    install_error_handler();
    XSetIOErrorExitHandler(display_, mark_lost, nullptr);
}

X11Display::~X11Display() {
    XCloseDisplay(display_);
    const std::lock_guard lock(lost_mutex);
    lost_displays.erase(display_);
}

X11ErrorTrap::X11ErrorTrap(Display* display) : display_(display), outer_(active_trap) {
    XSync(display_, False);  // errors of earlier requests are not ours
    active_trap = this;
    trapped_error.clear();
    trapped_code = 0;
}

X11ErrorTrap::~X11ErrorTrap() {
    XSync(display_, False);
    active_trap = outer_;
    trapped_error.clear();
    trapped_code = 0;
}

std::string X11ErrorTrap::sync() {
    XSync(display_, False);
    if (broken(display_)) {
        return connection_broke;
    }
    return trapped_error;
}

int X11ErrorTrap::error_code() const {
    return trapped_code;
}

}  // namespace platform
