#pragma once

#include <chrono>
#include <optional>
#include <set>
#include <string>

namespace platform {

// The interfaces that the Wayland compositor at $WAYLAND_DISPLAY (wayland-0 when it is unset)
// offers, when one answers there within `timeout`. Nothing when none does: no socket, a stale
// socket left by a session that has ended, or a compositor that does not answer.
std::optional<std::set<std::string>> wayland_globals(std::chrono::milliseconds timeout);

}  // namespace platform
