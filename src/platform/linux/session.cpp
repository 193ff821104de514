/*
 * Reads the environment variables that say which display to use. Most tests here ask only whether
 * a variable is present, so forget_empty_session_variables() has to run before the others:
 * otherwise an empty WAYLAND_DISPLAY would count as a Wayland session.
 */
#include "platform/linux/session.h"

#include <cstdlib>
#include <string_view>

namespace platform {

void forget_empty_session_variables() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value == '\0') {
            unsetenv(name);
        }
    }
}

bool wayland_session_named() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return std::getenv("WAYLAND_DISPLAY") != nullptr ||
           (type != nullptr && std::string_view(type) == "wayland");
}

std::vector<std::string> requested_toolkit_platforms() {
    std::vector<std::string> platforms;
    const char* value = std::getenv("QT_QPA_PLATFORM");
    if (value == nullptr) {
        return platforms;
    }
    std::string_view rest(value);
    while (!rest.empty()) {
        // With "wayland;xcb:option" the first pass takes "wayland" and leaves "xcb:option"; the
        // second finds no ';', cuts the name at the colon and empties the rest, which ends the
        // loop. Empty entries are skipped.
        const std::size_t end = rest.find(';');
        const std::string_view entry = rest.substr(0, end);
        const std::string_view name = entry.substr(0, entry.find(':'));
        if (!name.empty()) {
            platforms.emplace_back(name);
        }
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return platforms;
}

std::string wayland_display_name() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name != nullptr ? name : "wayland-0";
}

std::string x_display_name() {
    const char* name = std::getenv("DISPLAY");
    return name != nullptr ? name : "";
}

}  // namespace platform
