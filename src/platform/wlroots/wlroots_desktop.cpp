#include "platform/wlroots/wlroots_desktop.h"

#include <wayland-client.h>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <set>
#include <string>

#include "platform/screen_pixels.h"
#include "platform/toolkit_image.h"
#include "platform/wlroots/wlroots_capture.h"
#include "platform/wlroots/wlroots_session.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace platform {
namespace {

void note_global(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
    static_cast<std::set<std::string>*>(data)->insert(interface);
}
void ignore_removal(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener global_names{note_global, ignore_removal};

}  // namespace

namespace {

// The names of the globals that the compositor of this session offers; empty when it
// cannot be reached.
std::set<std::string> offered_globals() {
    std::set<std::string> offered;
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return offered;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &global_names, &offered);
    if (wl_display_roundtrip(display) < 0) {
        offered.clear();
    }
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return offered;
}

}  // namespace

bool wlroots_offered() {
    const std::set<std::string> offered = offered_globals();
    return offered.contains(zwlr_screencopy_manager_v1_interface.name) &&
           offered.contains(zwlr_virtual_pointer_manager_v1_interface.name) &&
           offered.contains(zxdg_output_manager_v1_interface.name);
}

void leave_decorations_to_compositor() {
    // The toolkit (Qt 6.4) loads its OpenGL window integration, and with it the system's
    // software renderer (about 50 MB resident: LLVM, Mesa), only to ask whether it may draw
    // window frames itself. A compositor that offers server-side decorations draws them,
    // and the toolkit then draws none anyway. A setting of the user's own is kept.
    if (offered_globals().contains("zxdg_decoration_manager_v1")) {
        setenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1", 0);
    }
}

WlrootsDesktop::WlrootsDesktop()
    : own_window_pixels_(std::make_shared<OwnWindowPixels>()),
      own_window_watcher_(own_window_pixels_),
      sessions_(std::make_shared<WlrootsSessions>(own_window_pixels_)) {}

WlrootsDesktop::~WlrootsDesktop() = default;

std::vector<GridMonitor> WlrootsDesktop::monitors() const {
    connection_.round_trip();  // outputs that came or went since
    return place_on_grid(connection_.monitors());
}

QImage WlrootsDesktop::freeze_screen() const {
    WlrootsCapture capture(connection_);
    const scan::Image pix = capture.capture_screen();
    return to_toolkit_image(pix.get());
}

scan::Region WlrootsDesktop::monitor_area(const QScreen& monitor) const {
    const std::vector<GridMonitor> placed = monitors();
    if (const GridMonitor* found = find_monitor(placed, monitor.name().toStdString())) {
        return found->area;
    }
    // An output the compositor has not described yet.
    return to_screen_pixels(monitor.geometry(), &monitor);
}

scan::ScreenPoint WlrootsDesktop::event_point(const QMouseEvent& event,
                                              const QWidget& window) const {
    const QPointF local = pointer_positions_
                              .take(window.windowHandle(), event.type(),
                                    static_cast<unsigned long>(event.timestamp()))
                              .value_or(event.position());
    const std::vector<GridMonitor> placed = monitors();
    const QScreen* screen = window.screen();
    if (const GridMonitor* found =
            screen != nullptr ? find_monitor(placed, screen->name().toStdString()) : nullptr) {
        return to_grid(*found, local.x(), local.y());
    }
    const QPoint at = to_screen_pixels(event.globalPosition(), screen);
    return scan::ScreenPoint{at.x(), at.y()};
}

}  // namespace platform
