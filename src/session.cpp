/*
 * Detects a Wayland session from the environment and, in one, points Qt at X11.
 */
#include "session.h"

#include <cstdlib>
#include <string_view>

bool is_wayland_session() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return std::getenv("WAYLAND_DISPLAY") != nullptr ||
           (type != nullptr && std::string_view(type) == "wayland");
}

std::string use_x11_platform() {
    if (!is_wayland_session()) {
        return {};
    }
    // The final 1 replaces a value that is already set, so the user's own choice gives way.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    return "glimmertap: this is a Wayland session: the screen is read and clicked through "
           "XWayland, which reaches only X11 windows, not native Wayland ones";
}
