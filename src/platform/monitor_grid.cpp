/*
 * Converts between the compositor's logical layout and the shared pixel grid. place_on_grid gives
 * each monitor its area on the grid, and the other functions work on that placed list. No state is
 * kept here: a returned monitor pointer leads into the caller's vector and holds only while that
 * vector is unchanged.
 */
#include "platform/monitor_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

// The widths alone decide: 3840 pixels over 1920 units give 2.0. Without a logical width the
// answer is 1.0, which avoids a division by zero.
double GridMonitor::density() const {
    return layout.logical_width > 0 ? static_cast<double>(layout.pixel_width) / layout.logical_width
                                    : 1.0;
}

std::vector<GridMonitor> place_on_grid(const std::vector<MonitorLayout>& monitors) {
    if (monitors.empty()) {
        return {};
    }
    // With a monitor of density 1 at x 0 and one of density 2 at x 1920, the highest density is 2.
    // The second one's area then starts at 3840, while the first still covers just its own 1920
    // pixels.
    double density = 0;
    int left = std::numeric_limits<int>::max();
    int top = std::numeric_limits<int>::max();
    for (const MonitorLayout& monitor : monitors) {
        density = std::max(density, GridMonitor{monitor, {}}.density());
        left = std::min(left, monitor.logical_x);
        top = std::min(top, monitor.logical_y);
    }
    std::vector<GridMonitor> placed;
    for (const MonitorLayout& monitor : monitors) {
        placed.push_back(GridMonitor{
            monitor,
            scan::Region{static_cast<int>(std::lround((monitor.logical_x - left) * density)),
                         static_cast<int>(std::lround((monitor.logical_y - top) * density)),
                         monitor.pixel_width, monitor.pixel_height}});
    }
    return placed;
}

scan::Region grid_bounds(const std::vector<GridMonitor>& monitors) {
    int right = 0, bottom = 0;
    for (const GridMonitor& monitor : monitors) {
        right = std::max(right, monitor.area.x + monitor.area.width);
        bottom = std::max(bottom, monitor.area.y + monitor.area.height);
    }
    return scan::Region{0, 0, right, bottom};
}

std::optional<LayoutPoint> to_layout(const std::vector<GridMonitor>& monitors,
                                     scan::ScreenPoint point) {
    for (const GridMonitor& monitor : monitors) {
        const scan::Region& area = monitor.area;
        if (point.x < area.x || point.y < area.y || point.x - area.x >= area.width ||
            point.y - area.y >= area.height) {
            continue;
        }
        const double density = monitor.density();
        // The added 0.5 aims at the middle of the pixel: at density 2, pixel 0 lies 0.25 units
        // from the monitor's edge.
        return LayoutPoint{&monitor, monitor.layout.logical_x + (point.x - area.x + 0.5) / density,
                           monitor.layout.logical_y + (point.y - area.y + 0.5) / density};
    }
    return std::nullopt;
}

scan::ScreenPoint to_grid(const GridMonitor& monitor, double local_x, double local_y) {
    const double density = monitor.density();
    // A position right on the far edge, such as 1920 on a monitor 1920 pixels wide, is pulled back
    // to 1919. The inner max keeps the clamp's bounds in order when the area is empty.
    const int x = std::clamp(static_cast<int>(std::floor(local_x * density)), 0,
                             std::max(0, monitor.area.width - 1));
    const int y = std::clamp(static_cast<int>(std::floor(local_y * density)), 0,
                             std::max(0, monitor.area.height - 1));
    return scan::ScreenPoint{monitor.area.x + x, monitor.area.y + y};
}

const GridMonitor* find_monitor(const std::vector<GridMonitor>& monitors, const std::string& name) {
    const auto found =
        std::find_if(monitors.begin(), monitors.end(),
                     [&](const GridMonitor& monitor) { return monitor.layout.name == name; });
    return found != monitors.end() ? &*found : nullptr;
}

}  // namespace platform
