#pragma once

#include <string>
#include <vector>

namespace platform {

// Session variables that are set but empty (DISPLAY=, WAYLAND_DISPLAY=, ...) count as unset:
// they are taken out of the environment, so that the toolkit sees the same as the program.
void forget_empty_session_variables();

// Whether the environment says this is a Wayland session: WAYLAND_DISPLAY is set, or
// XDG_SESSION_TYPE is "wayland". Such variables outlive their sessions (sudo -E, nested
// sessions, a shell started in an earlier session), so this is only where to look first.
bool wayland_session_named();

// The toolkit platforms that QT_QPA_PLATFORM asks for, in its order ("wayland;xcb"), each
// without its options ("xcb:option" is "xcb"); empty when the variable is unset.
std::vector<std::string> requested_toolkit_platforms();

// WAYLAND_DISPLAY as a Wayland client reads it, and DISPLAY, for messages.
std::string wayland_display_name();
std::string x_display_name();

}  // namespace platform
