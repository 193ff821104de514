#pragma once

#include <optional>
#include <string>
#include <vector>

#include "scan/region.h"

namespace platform {

// A monitor as a Wayland compositor describes it: where it lies in the desktop's layout, in
// the compositor's logical units, and how many pixels it really has (more than its logical
// size under display scaling).
struct MonitorLayout {
    std::string name;
    int logical_x = 0;
    int logical_y = 0;
    int logical_width = 0;
    int logical_height = 0;
    int pixel_width = 0;
    int pixel_height = 0;
};

// A monitor placed on the program's pixel grid: the grid the capture, the overlay and the
// clicks share, one grid pixel per pixel of the monitor.
struct GridMonitor {
    MonitorLayout layout;
    scan::Region area;  // in grid pixels
    // Grid pixels per logical unit on this monitor.
    double density() const;
};

// Lays the monitors onto one grid. Each keeps its own pixels; its place is its logical
// position times the highest density of any monitor, so that none overlaps another (a
// monitor of lower density leaves a strip of grid that no monitor shows, as monitors of
// different sizes do on X11). With one density everywhere the grid is simply the layout
// in pixels. The grid starts at (0, 0).
std::vector<GridMonitor> place_on_grid(const std::vector<MonitorLayout>& monitors);

// The rectangle at (0, 0) that holds every monitor.
scan::Region grid_bounds(const std::vector<GridMonitor>& monitors);

// A grid point in the compositor's logical units: which monitor shows it, and where that
// pixel's centre lies in the layout.
struct LayoutPoint {
    const GridMonitor* monitor = nullptr;
    double x = 0;
    double y = 0;
};
// Empty where no monitor shows the point.
std::optional<LayoutPoint> to_layout(const std::vector<GridMonitor>& monitors,
                                     scan::ScreenPoint point);

// The grid pixel under a position given in logical units from a monitor's top-left corner
// (as a window covering the monitor receives pointer positions).
scan::ScreenPoint to_grid(const GridMonitor& monitor, double local_x, double local_y);

// The monitor of that name, or null.
const GridMonitor* find_monitor(const std::vector<GridMonitor>& monitors, const std::string& name);

}  // namespace platform
