#pragma once

#include <QImage>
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
// logical pixels where the compositor scales).
struct StreamPlace {
    std::uint32_t node_id = 0;
    std::optional<QRect> layout;
};

// Where a click goes: the stream's node and a position in that stream's frame pixels,
// from the frame's top-left corner.
struct StreamTarget {
    std::uint32_t node_id = 0;
    double x = 0;
    double y = 0;
};

// The monitors of a screen sharing session and the latest picture of each, laid out on the
// program's pixel grid: each monitor keeps all its pixels (a frame's own size, however the
// compositor measures the monitor), placed by its stream's position. Not thread-safe.
class MonitorStreams {
  public:
    explicit MonitorStreams(std::vector<StreamPlace> places);

    // The latest frame of stream `index`, in QImage::Format_RGB32; returns the one before.
    // Copies of this share the frames: a copy is cheap.
    QImage set_frame(std::size_t index, QImage frame);
    bool every_stream_has_a_frame() const;
    std::size_t size() const { return places_.size(); }
    const std::vector<StreamPlace>& places() const { return places_; }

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
};

// The grid monitor that a screen of the toolkit shows, by its geometry in the toolkit's
// units (which are the compositor's): the one with the same layout rectangle, else at the
// same position, else the one at the same place in left-to-right, top-to-bottom order
// when the toolkit has as many screens. Null when none fits.
const GridMonitor* monitor_of_screen(const std::vector<GridMonitor>& monitors, const QRect& screen,
                                     const std::vector<QRect>& all_screens);

}  // namespace platform
