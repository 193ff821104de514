/*
 * Turns a click at a grid pixel into requests to the compositor's virtual pointer. The constructor
 * creates one device on the connection's seat and, if the seat had no pointer before, waits for
 * clients to notice the new one. Each click then refreshes the outputs, maps the pixel into the
 * logical layout, and sends the motion, the press and the release in that order. Positions are
 * measured from the corner of the box around the outputs, so the point and the box must come from
 * the same list of monitors.
 */
#include "platform/wlroots/wlroots_pointer.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/monitor_grid.h"
#include "platform/wlroots/wayland_connection.h"
#include "scan/failure.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace platform {
namespace {

// A seat that had no pointer gains one with this device, and every client then asks for
// its own wl_pointer; a press sent before a client has asked is lost to it. This is
// ample time for them to ask.
constexpr auto settle_time = std::chrono::milliseconds(100);

// The cast keeps the low 32 bits, so the value wraps to 0 after about 49.7 days of the steady
// clock.
std::uint32_t now_ms() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The layout's box around every output, in logical units.
struct LayoutBox {
    double x = 0, y = 0, width = 0, height = 0;
};

// The list must not be empty, or the starting extremes are subtracted from each other and overflow
// int. Outputs 1920 wide at x = -1920 and 2560 wide at x = 0 give x = -1920 and width 4480.
LayoutBox layout_box(const std::vector<GridMonitor>& monitors) {
    int left = std::numeric_limits<int>::max(), top = std::numeric_limits<int>::max();
    int right = std::numeric_limits<int>::min(), bottom = std::numeric_limits<int>::min();
    for (const GridMonitor& monitor : monitors) {
        const MonitorLayout& layout = monitor.layout;
        left = std::min(left, layout.logical_x);
        top = std::min(top, layout.logical_y);
        right = std::max(right, layout.logical_x + layout.logical_width);
        bottom = std::max(bottom, layout.logical_y + layout.logical_height);
    }
    return LayoutBox{static_cast<double>(left), static_cast<double>(top),
                     static_cast<double>(right - left), static_cast<double>(bottom - top)};
}

// Negative lengths become 0, as the result is unsigned; 10.5 units become 2688 steps.
std::uint32_t steps(double length) {
    return static_cast<std::uint32_t>(
        std::lround(std::max(0.0, length) * WlrootsPointer::steps_per_unit));
}

}  // namespace

WlrootsPointer::WlrootsPointer(WaylandConnection& connection) : connection_(connection) {
    if (connection_.virtual_pointers() == nullptr) {
        throw scan::Failure(
            "the Wayland compositor does not let programs click (it offers no "
            "zwlr_virtual_pointer_manager_v1)",
            "композитор Wayland не даёт программам нажимать (нет "
            "zwlr_virtual_pointer_manager_v1)");
    }
    // Read before the device exists, because the device itself can give the seat this capability.
    const bool had_pointer = (connection_.seat_capabilities() & WL_SEAT_CAPABILITY_POINTER) != 0;
    device_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(connection_.virtual_pointers(),
                                                                     connection_.seat());
    connection_.round_trip();
    if (!had_pointer) {
        std::this_thread::sleep_for(settle_time);
        connection_.round_trip();
    }
}

WlrootsPointer::~WlrootsPointer() {
    zwlr_virtual_pointer_v1_destroy(device_);
    // An exception that left the destructor would end the process.
    try {
        connection_.round_trip();
    } catch (...) {
        // The connection is going too; nothing is left to undo.
    }
}

void WlrootsPointer::click_at(int x, int y) {
    connection_.round_trip();  // outputs that came or went since
    const std::vector<GridMonitor> monitors = place_on_grid(connection_.monitors());
    const std::optional<LayoutPoint> at = to_layout(monitors, scan::ScreenPoint{x, y});
    if (!at) {
        throw scan::Failure("no output shows the point " + std::to_string(x) + ", " +
                                std::to_string(y) + " to click",
                            "точка " + std::to_string(x) + ", " + std::to_string(y) +
                                " для нажатия не лежит ни на одном мониторе");
    }
    const LayoutBox box = layout_box(monitors);
    // With a box from x = -1920 that is 4480 wide, a point at x = 100 is sent as 517120 of 1146880
    // steps.
    zwlr_virtual_pointer_v1_motion_absolute(device_, now_ms(), steps(at->x - box.x),
                                            steps(at->y - box.y), steps(box.width),
                                            steps(box.height));
    // Closing the motion's frame first puts the pointer in place before the press arrives.
    zwlr_virtual_pointer_v1_frame(device_);
    zwlr_virtual_pointer_v1_button(device_, now_ms(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    zwlr_virtual_pointer_v1_frame(device_);
    zwlr_virtual_pointer_v1_button(device_, now_ms(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(device_);
    // Waits until the compositor has handled the click's requests before returning.
    connection_.round_trip();
}

}  // namespace platform
