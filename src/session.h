#pragma once

#include <string>

// What kind of desktop session the program starts in.

// Whether the session is Wayland's (the program then runs through XWayland).
bool is_wayland_session();

// Under Wayland, makes the toolkit use X11 too, so that the overlay, the capture and the
// clicks share XWayland's one pixel grid; returns the line that tells the user what that
// means, or an empty string elsewhere. Call before the toolkit starts.
std::string use_x11_platform();
