#include "platform/wlroots/wlroots_desktop.h"

#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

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

bool wlroots_offered(const std::set<std::string>& globals) {
    return globals.contains(zwlr_screencopy_manager_v1_interface.name) &&
           globals.contains(zwlr_virtual_pointer_manager_v1_interface.name) &&
           globals.contains(zxdg_output_manager_v1_interface.name);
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
