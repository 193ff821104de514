#pragma once

namespace platform {

// Whether the program was started in a Wayland session (its own environment says so).
bool is_wayland_session();

}  // namespace platform
