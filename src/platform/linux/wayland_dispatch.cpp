/*
 * Waits for a condition that event listeners bring about, in rounds of dispatching, flushing,
 * polling and reading. The condition is tested right after queued events are dispatched, so an
 * answer read just before the deadline still counts.
 */
#include "platform/linux/wayland_dispatch.h"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>

namespace platform {

WaylandWait dispatch_wayland_until(wl_display* display, const std::function<bool()>& done,
                                   std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (wl_display_dispatch_pending(display) < 0) {
            return WaylandWait::failed;
        }
        if (done()) {
            return WaylandWait::done;
        }
        // Preparing fails while events are queued, so they are dispatched first. Once it succeeds,
        // each way out must read or cancel, or other threads reading this display would block.
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) {
                return WaylandWait::failed;
            }
        }
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return WaylandWait::failed;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            wl_display_cancel_read(display);
            return WaylandWait::timed_out;
        }
        pollfd ready{wl_display_get_fd(display), POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left.count()));
        // A timeout or an interrupting signal only starts another round, where the deadline
        // decides.
        if (polled <= 0) {
            wl_display_cancel_read(display);
            if (polled < 0 && errno != EINTR) {
                return WaylandWait::failed;
            }
            continue;
        }
        if (wl_display_read_events(display) < 0) {
            return WaylandWait::failed;
        }
    }
}

}  // namespace platform
