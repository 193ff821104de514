#pragma once

#include <chrono>
#include <functional>

struct wl_display;

namespace platform {

enum class WaylandWait { done, timed_out, failed };

// Reads and dispatches the compositor's events on `display` until `done` holds, for at most
// `timeout`. A compositor that hangs does not hang the caller.
WaylandWait dispatch_wayland_until(wl_display* display, const std::function<bool()>& done,
                                   std::chrono::milliseconds timeout);

}  // namespace platform
