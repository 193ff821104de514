/*
 * Drives a sway desktop for tests by converting between two coordinate systems: sway's layout in
 * logical units and the program's grid of screen pixels. Window places come out of sway's JSON
 * tree in layout units and are turned into grid pixels. Clicks and captures arrive in grid pixels
 * and are turned back into layout units for the virtual pointer and for grim. The outputs are
 * asked for again at each operation that converts, and a point on no output or a failed helper
 * program ends in an exception.
 */
#include "support/sway_desktop_driver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/wlroots/wayland_connection.h"
#include "support/sway_ipc.h"
#include "support/waiting.h"
#include "support/wayland_pointer.h"

namespace testing_support {
namespace {

// The result points into `monitors`, so it lasts only as long as that vector stays unchanged.
// QRect::contains leaves out the far edge: with two outputs 1920 wide side by side from 0, x =
// 1919 is on the first and x = 1920 on the second.
const platform::GridMonitor* monitor_at(const std::vector<platform::GridMonitor>& monitors,
                                        QPoint layout) {
    for (const platform::GridMonitor& monitor : monitors) {
        const platform::MonitorLayout& m = monitor.layout;
        if (QRect(m.logical_x, m.logical_y, m.logical_width, m.logical_height).contains(layout)) {
            return &monitor;
        }
    }
    return nullptr;
}

QRect logical_rect(const platform::GridMonitor& monitor) {
    const platform::MonitorLayout& m = monitor.layout;
    return QRect(m.logical_x, m.logical_y, m.logical_width, m.logical_height);
}

// Every visible window of the process, with its content's place, from sway's tree.
void windows_of(const QJsonObject& node, long pid, std::vector<std::pair<QString, QRect>>& found) {
    // A node without a pid reads as -1, which no real process has, and one without "visible"
    // counts as hidden.
    if (node["pid"].toInteger(-1) == pid && node["visible"].toBool()) {
        const QJsonObject rect = node["rect"].toObject();
        const QJsonObject inner = node["window_rect"].toObject();
        found.emplace_back(
            node["name"].toString(),
            QRect(rect["x"].toInt() + inner["x"].toInt(), rect["y"].toInt() + inner["y"].toInt(),
                  inner["width"].toInt(), inner["height"].toInt()));
    }
    // The descent goes on below a matching node too, so `found` gathers the matches in tree order.
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node[children].toArray()) {
            windows_of(child.toObject(), pid, found);
        }
    }
}

std::vector<std::pair<QString, QRect>> windows_of(long pid) {
    QProcess swaymsg;
    swaymsg.start("swaymsg", {"-t", "get_tree", "-r"});
    if (!swaymsg.waitForFinished(patience_ms) || swaymsg.exitCode() != 0) {
        throw std::runtime_error("swaymsg -t get_tree failed");
    }
    std::vector<std::pair<QString, QRect>> found;
    windows_of(QJsonDocument::fromJson(swaymsg.readAllStandardOutput()).object(), pid, found);
    return found;
}

}  // namespace

std::vector<platform::GridMonitor> sway_monitors() {
    // A fresh connection for each call, so the result follows outputs that were changed in
    // between.
    platform::WaylandConnection connection;
    return platform::place_on_grid(connection.monitors());
}

QRect layout_to_grid(const std::vector<platform::GridMonitor>& monitors, const QRect& layout) {
    // The top left corner alone picks the output. The whole rectangle is scaled by that output's
    // density, even where it reaches onto a neighbour.
    const platform::GridMonitor* monitor = monitor_at(monitors, layout.topLeft());
    if (monitor == nullptr) {
        throw std::runtime_error("no output holds the layout point " + std::to_string(layout.x()) +
                                 "," + std::to_string(layout.y()));
    }
    // Distances are scaled from the output's own corner, not from the layout's origin, because
    // outputs may differ in density. For an output at logical x 1920 and grid x 2880 with density
    // 1.5, layout x 2020 becomes 2880 + 150 = 3030.
    const double density = monitor->density();
    const auto grid = [&](int length) { return static_cast<int>(std::lround(length * density)); };
    return QRect(monitor->area.x + grid(layout.x() - monitor->layout.logical_x),
                 monitor->area.y + grid(layout.y() - monitor->layout.logical_y),
                 grid(layout.width()), grid(layout.height()));
}

QRect sway_scene_place(const std::string& name, int width) {
    const std::vector<platform::GridMonitor> monitors = sway_monitors();
    const platform::GridMonitor* monitor = platform::find_monitor(monitors, name);
    if (monitor == nullptr) {
        throw std::runtime_error("sway has no output " + name);
    }
    const platform::MonitorLayout& m = monitor->layout;
    // Flush with the right edge: an output at x 1920 that is 1280 wide puts a scene of width 400
    // at 1920 + 1280 - 400 = 2800.
    return QRect(m.logical_x + m.logical_width - width, m.logical_y, width, m.logical_height);
}

std::vector<std::string> sway_scene_arguments(const std::string& name, int width,
                                              const std::string& title) {
    const QRect place = sway_scene_place(name, width);
    const QRect grid = layout_to_grid(sway_monitors(), place);
    sway_command(QString::fromStdString("focus output " + name));
    // The density with a point whatever the test's locale: the scene reads C numbers.
    const std::string density =
        QString::number(static_cast<double>(grid.width()) / place.width(), 'g', 17).toStdString();
    // The size is in logical pixels but the origin in grid pixels. The density comes from the
    // rounded grid width, so it can differ slightly from the output's own: 401 logical pixels at
    // 1.25 round to 501, which gives about 1.2494.
    return {"--title",   title,
            "--size",    std::to_string(place.width()) + "x" + std::to_string(place.height()),
            "--origin",  std::to_string(grid.x()) + "," + std::to_string(grid.y()),
            "--density", density};
}

// Connecting the pointer happens here, so construction throws when there is no compositor to reach
// or it lacks the protocols the pointer needs.
SwayDesktopDriver::SwayDesktopDriver() : pointer_(std::make_unique<WaylandPointer>()) {}

// Defined here because the header only declares WaylandPointer, and unique_ptr needs the complete
// type to delete it.
SwayDesktopDriver::~SwayDesktopDriver() = default;

std::optional<DesktopDriver::FoundWindow> SwayDesktopDriver::find_program_window(
    std::optional<long> pid) {
    if (!pid) {
        throw std::runtime_error("on sway the program's window is found by its process");
    }
    for (const auto& [title, rect] : windows_of(*pid)) {
        // Other windows of the same process are passed over by their titles.
        if (title == "Glimmertap") {
            const std::vector<platform::GridMonitor> monitors = sway_monitors();
            const QRect grid = layout_to_grid(monitors, rect);
            // The density is the ratio of the two widths, 1200 grid pixels for 800 logical ones
            // giving 1.5. The lower bound of 1 avoids dividing by zero for a window without width.
            return FoundWindow{0, grid.topLeft(),
                               static_cast<double>(grid.width()) / std::max(1, rect.width())};
        }
    }
    return std::nullopt;
}

// A window of the program over each output, covering it exactly.
bool SwayDesktopDriver::overlay_shown(const FoundWindow&, std::optional<long> pid) {
    const std::vector<platform::GridMonitor> monitors = sway_monitors();
    const std::vector<std::pair<QString, QRect>> windows = windows_of(pid.value_or(-1));
    // (sway tells a window's place before the window is there: what it shows is seen on
    // the screen.)
    return std::all_of(monitors.begin(), monitors.end(), [&](const platform::GridMonitor& monitor) {
        // Both rectangles are in layout units and have to be equal: a window one unit short of its
        // output does not count.
        return std::any_of(windows.begin(), windows.end(), [&](const auto& window) {
            return window.second == logical_rect(monitor);
        });
    });
}

void SwayDesktopDriver::click(QPoint at) {
    const std::vector<platform::GridMonitor> monitors = sway_monitors();
    // The virtual pointer works in layout coordinates, so the grid point is converted first.
    const auto layout = platform::to_layout(monitors, scan::ScreenPoint{at.x(), at.y()});
    if (!layout) {
        throw std::runtime_error("no output shows the point to click");
    }
    pointer_->click(QPointF(layout->x, layout->y));
}

void SwayDesktopDriver::type_over(const std::string&) {
    throw std::runtime_error("the tests type into the program on X11 only");
}

// Sway places windows itself; no test here needs to move one.
void SwayDesktopDriver::move_window(const FoundWindow&, QPoint) {
    throw std::logic_error("the tests do not move windows on sway");
}

void SwayDesktopDriver::request_close(const FoundWindow&, std::optional<long> pid) {
    // The anchors demand the whole title, which keeps the command off the process's other windows.
    sway_command(QString("[pid=%1 title=\"^Glimmertap$\"] kill").arg(pid.value_or(-1)));
}

// grim, at the scale of the output the area's corner is on: its pixels one to one. grim
// takes whole logical pixels: an area that does not begin and end on them (a single screen
// pixel at scale 2, say) is taken within the least such box around it.
QImage SwayDesktopDriver::capture(const QRect& area) {
    const std::vector<platform::GridMonitor> monitors = sway_monitors();
    const auto corner = platform::to_layout(monitors, scan::ScreenPoint{area.x(), area.y()});
    if (!corner) {
        throw std::runtime_error("no output shows the area to capture");
    }
    const double density = corner->monitor->density();
    const platform::GridMonitor& monitor = *corner->monitor;
    const auto logical = [&](int screen) { return screen / density; };
    // The near edges round down and the far edges up, so the box covers the whole area. The 1e-9
    // absorbs division noise: without it, an edge computed as 3.0000000001 would round up to 4 and
    // add a pixel. At density 2, an area one pixel wide starting 5 pixels into the output gives
    // left = floor(2.5) = 2 and right = ceil(3) = 3.
    const int left = static_cast<int>(std::floor(logical(area.x() - monitor.area.x) + 1e-9));
    const int top = static_cast<int>(std::floor(logical(area.y() - monitor.area.y) + 1e-9));
    const int right =
        static_cast<int>(std::ceil(logical(area.x() + area.width() - monitor.area.x) - 1e-9));
    const int bottom =
        static_cast<int>(std::ceil(logical(area.y() + area.height() - monitor.area.y) - 1e-9));
    // left and top count from the output's corner, while grim expects layout coordinates, so the
    // output's logical position is added back.
    const QString geometry = QString("%1,%2 %3x%4")
                                 .arg(monitor.layout.logical_x + left)
                                 .arg(monitor.layout.logical_y + top)
                                 .arg(right - left)
                                 .arg(bottom - top);
    QProcess grim;
    // The final "-" sends the picture to standard output, so no temporary file is needed.
    grim.start("grim", {"-g", geometry, "-s", QString::number(density), "-t", "ppm", "-"});
    if (!grim.waitForFinished(patience_ms) || grim.exitCode() != 0) {
        throw std::runtime_error("grim failed: " + grim.readAllStandardError().toStdString());
    }
    QImage image;
    image.loadFromData(grim.readAllStandardOutput(), "PPM");
    // Where the wanted area starts within the enlarged box. In the example of density 2 and pixel
    // 5, the box begins at logical 2, which is pixel 4, so the offset is 1 and the copy cuts out
    // the second of the two captured pixels.
    const QPoint offset(area.x() - monitor.area.x - static_cast<int>(std::lround(left * density)),
                        area.y() - monitor.area.y - static_cast<int>(std::lround(top * density)));
    // The fixed format lets callers read pixels the same way whatever format the loader chose.
    return image.copy(QRect(offset, area.size())).convertToFormat(QImage::Format_RGB32);
}

}  // namespace testing_support
