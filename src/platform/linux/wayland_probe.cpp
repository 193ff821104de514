/*
 * Asks a compositor which interfaces it offers, over a connection opened and closed within one
 * call. The listeners write through their data pointers into two locals of wayland_globals(),
 * which stay alive until the registry and the callback are destroyed.
 */
#include "platform/linux/wayland_probe.h"

#include <wayland-client.h>

#include <cstdlib>

#include "platform/linux/wayland_dispatch.h"

namespace platform {
namespace {

void note_global(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
    static_cast<std::set<std::string>*>(data)->insert(interface);
}
void ignore_removal(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener global_names{note_global, ignore_removal};

void note_done(void* data, wl_callback*, std::uint32_t) {
    *static_cast<bool*>(data) = true;
}
constexpr wl_callback_listener done_listener{note_done};

}  // namespace

std::optional<std::set<std::string>> wayland_globals(std::chrono::milliseconds timeout) {
    // A socket named relative to a runtime folder that is not set cannot be there (and the
    // Wayland library would say so on standard error).
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if ((name == nullptr || *name != '/') && std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        return std::nullopt;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return std::nullopt;
    }
    std::set<std::string> offered;
    bool answered = false;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &global_names, &offered);
    // The compositor handles requests in order, so this callback fires after the registry's
    // initial globals have been announced: once answered is true, offered is complete.
    wl_callback* done = wl_display_sync(display);
    wl_callback_add_listener(done, &done_listener, &answered);
    const WaylandWait waited = dispatch_wayland_until(
        display, [&] { return answered; }, timeout);
    // Both objects belong to the connection, so they are destroyed before it is closed.
    wl_callback_destroy(done);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    // After a timeout or a failure the set may hold only some of the names, so it is dropped.
    if (waited != WaylandWait::done) {
        return std::nullopt;
    }
    return offered;
}

}  // namespace platform
