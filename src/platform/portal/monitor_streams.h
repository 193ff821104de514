#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/monitor_grid.h"
#include "scan/image.h"
#include "scan/region.h"

namespace platform {

// A screen cast stream of one monitor, as the portal described it when the session started:
// its PipeWire node and, when the portal said, where the monitor lies in the compositor's
// layout and how large it is there, in the compositor's units (a monitor's pixels, or its
// logical pixels where the compositor scales). KDE's portal tells only the monitor's size in
// pixels.
struct StreamPlace {
    StreamPlace() = default;
    StreamPlace(std::uint32_t node, std::optional<QRect> place, std::optional<QSize> alone = {})
        : node_id(node), layout(place), size(alone) {}

    std::uint32_t node_id = 0;
    std::optional<QRect> layout;
    std::optional<QSize> size;  // where the portal gave a size but no position
};

// A screen of the toolkit: where the compositor has it, in the compositor's units, and how
// many pixels make one of them.
struct ToolkitScreen {
    QRect geometry;
    double ratio = 1;
};

// Where a click goes: a pointer motion to (x, y) in the stream `node_id`, from the frame's
// top-left corner, then, where given, a motion by `then_by` in the compositor's units; the
// button is pressed where the pointer ends.
struct StreamTarget {
    std::uint32_t node_id = 0;
    double x = 0;
    double y = 0;
    std::optional<QPointF> then_by;
};

// The monitors of a screen sharing session and the latest picture of each, laid out on the
// program's pixel grid: each monitor keeps all its pixels (a frame's own size, however the
// compositor measures the monitor), placed by its stream's position. Not thread-safe.
//
// Where the portal tells no positions (KDE), each stream is placed where the toolkit has the
// screen of its size (in pixels or in the compositor's units), screens of one size in the
// order both list them; where that fails too, side by side from the left as listed. Such a
// portal also gets clicks its own way (KDE 5.27 moves the pointer to a point given within a
// stream from the top-left corner of the last stream it started, whichever stream is named,
// and in the compositor's units): a motion within the last stream, and from there a relative
// motion to the target, which lands right whether the portal keeps to the stream named or not.
class MonitorStreams {
  public:
    explicit MonitorStreams(std::vector<StreamPlace> places,
                            const std::vector<ToolkitScreen>& screens = {});

    // The latest frame of stream `index`, in QImage::Format_RGB32; returns the one before.
    // Copies of this share the frames: a copy is cheap.
    QImage set_frame(std::size_t index, QImage frame);
    bool every_stream_has_a_frame() const;
    std::size_t size() const { return places_.size(); }
    const std::vector<StreamPlace>& places() const { return places_; }
    // Whether the portal told where every monitor is.
    bool placed_by_portal() const { return placed_by_portal_; }

    // The monitors on the grid, in the streams' order. A stream without a frame yet counts
    // its layout size as pixels.
    std::vector<GridMonitor> grid() const;
    // Every monitor's pixels; black where none lies. Empty (width 0) without monitors.
    scan::Region screen_area() const { return grid_bounds(grid()); }
    scan::Image capture_area(const scan::Region& area) const;
    QImage compose() const;
    // The stream that shows grid pixel `point`, and where in its frame.
    std::optional<StreamTarget> target_of(scan::ScreenPoint point) const;

  private:
    std::vector<StreamPlace> places_;
    std::vector<QImage> frames_;
    bool placed_by_portal_ = true;
};

// The grid monitor that a screen of the toolkit shows, by its geometry in the toolkit's
// units (which are the compositor's): the one with the same layout rectangle, else at the
// same position, else the one at the same place in left-to-right, top-to-bottom order
// when the toolkit has as many screens. Null when none fits.
const GridMonitor* monitor_of_screen(const std::vector<GridMonitor>& monitors, const QRect& screen,
                                     const std::vector<QRect>& all_screens);

}  // namespace platform
