/*
 * Joins the shared monitor streams into one screen on the pixel grid. The constructor settles
 * where the streams lie, set_frame stores the newest image of each, and grid() derives the areas
 * from both. Capturing, composing and aiming each compute the grid afresh, so a frame of a new
 * size can move the areas between two calls. Places, frames and grid monitors share one index,
 * which any change must preserve. monitor_of_screen stands apart and matches a toolkit screen to a
 * placed monitor.
 */
#include "platform/portal/monitor_streams.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace platform {
namespace {

QRect layout_rect(const GridMonitor& monitor) {
    return QRect(monitor.layout.logical_x, monitor.layout.logical_y, monitor.layout.logical_width,
                 monitor.layout.logical_height);
}

// Orders by x, and by y where two rectangles start in the same column.
bool left_to_right(const QRect& a, const QRect& b) {
    return a.x() != b.x() ? a.x() < b.x() : a.y() < b.y();
}

// A stream's size may be given in pixels or in logical units, so both count: a screen of 1920x1080
// at ratio 1.5 accepts 2880x1620 and 1920x1080.
bool shows_size(const ToolkitScreen& screen, QSize size) {
    const QSize pixels(static_cast<int>(std::lround(screen.geometry.width() * screen.ratio)),
                       static_cast<int>(std::lround(screen.geometry.height() * screen.ratio)));
    return size == pixels || size == screen.geometry.size();
}

// Each place on the toolkit's screen of its size, the first one not taken; false, with
// nothing placed, unless every place finds one.
bool place_on_screens(std::vector<StreamPlace>& places, const std::vector<ToolkitScreen>& screens) {
    std::vector<bool> taken(screens.size(), false);
    std::vector<QRect> found;
    for (const StreamPlace& place : places) {
        // Of two screens of equal size, the place listed first gets the one listed first. A place
        // without a size fits no screen and so makes the whole placement fail.
        std::size_t i = 0;
        while (i < screens.size() &&
               (taken[i] || !place.size || !shows_size(screens[i], *place.size))) {
            ++i;
        }
        if (i == screens.size()) {
            return false;
        }
        taken[i] = true;
        found.push_back(screens[i].geometry);
    }
    for (std::size_t i = 0; i < places.size(); ++i) {
        places[i].layout = found[i];
    }
    return true;
}

}  // namespace

MonitorStreams::MonitorStreams(std::vector<StreamPlace> places,
                               const std::vector<ToolkitScreen>& screens)
    : places_(std::move(places)), frames_(places_.size()) {
    // This records the portal's own answer and stays false even when the toolkit's screens supply
    // the layouts below; target_of relies on the difference.
    placed_by_portal_ = std::all_of(places_.begin(), places_.end(),
                                    [](const StreamPlace& place) { return place.layout; });
    if (!placed_by_portal_) {
        for (StreamPlace& place : places_) {
            // Positions given for only some streams are dropped, so that layouts from two sources
            // are never mixed. If the screens do not match either, the layouts stay empty and
            // grid() lines the streams up itself.
            place.layout.reset();
        }
        place_on_screens(places_, screens);
    }
}

// The previous frame goes back to the caller, and is null the first time. An index out of range
// throws.
QImage MonitorStreams::set_frame(std::size_t index, QImage frame) {
    std::swap(frames_.at(index), frame);
    return frame;
}

// Without any streams this is true.
bool MonitorStreams::every_stream_has_a_frame() const {
    return std::none_of(frames_.begin(), frames_.end(),
                        [](const QImage& frame) { return frame.isNull(); });
}

std::vector<GridMonitor> MonitorStreams::grid() const {
    // A portal that does not say where its monitors are shares them side by side from the
    // left, in the order it lists them, as a compositor lays out new monitors.
    const bool placed = std::all_of(places_.begin(), places_.end(),
                                    [](const StreamPlace& place) { return place.layout; });
    std::vector<MonitorLayout> layouts;
    int next_x = 0;
    for (std::size_t i = 0; i < places_.size(); ++i) {
        const QImage& frame = frames_[i];
        MonitorLayout layout;
        layout.name = "stream " + std::to_string(places_[i].node_id);
        if (placed) {
            const QRect& rect = *places_[i].layout;
            layout.logical_x = rect.x();
            layout.logical_y = rect.y();
            layout.logical_width = rect.width();
            layout.logical_height = rect.height();
        } else {
            layout.logical_x = next_x;
            // A stream without a frame takes one unit of width, so the streams after it move right
            // when its first frame arrives. Frames 1920 and 2560 wide are placed at x 0 and 1920.
            layout.logical_width = frame.isNull() ? 1 : frame.width();
            layout.logical_height = frame.isNull() ? 1 : frame.height();
            next_x += layout.logical_width;
        }
        // Until a frame arrives the pixel size equals the logical size, which means density 1. A
        // frame 3840 wide on a layout 1920 wide then makes it 2, and that can shift the other
        // monitors on the grid as well.
        layout.pixel_width = frame.isNull() ? layout.logical_width : frame.width();
        layout.pixel_height = frame.isNull() ? layout.logical_height : frame.height();
        layouts.push_back(layout);
    }
    return place_on_grid(layouts);
}

scan::Image MonitorStreams::capture_area(const scan::Region& area) const {
    // Opaque black where no monitor lies: a pixel whose alpha byte is 0 anywhere in the
    // image makes the engine read nothing at all (Tesseract 5.3), and a blank image's
    // pixels are all 0.
    scan::Image image = scan::make_image_for_overwrite(area.width, area.height);
    pixSetAllArbitrary(image.get(), scan::rgb_pixel(0, 0, 0));
    const std::vector<GridMonitor> monitors = grid();
    const int wpl = pixGetWpl(image.get());
    std::uint32_t* out = pixGetData(image.get());
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const QImage& frame = frames_[i];
        if (frame.isNull()) {
            continue;
        }
        // The part of the area this monitor shows, in grid pixels. Where they do not meet, the
        // result is a null rectangle whose bottom lies above its top, and the loop below does not
        // run.
        const QRect shown = QRect(area.x, area.y, area.width, area.height)
                                .intersected(QRect(monitors[i].area.x, monitors[i].area.y,
                                                   frame.width(), frame.height()));
        for (int y = shown.top(); y <= shown.bottom(); ++y) {
            // Grid positions are counted from the monitor for reading and from the area for
            // writing. With the monitor at x 1920 and the area from 1900, the first pixel read is
            // column 0 and it is written to column 20.
            const auto* in =
                reinterpret_cast<const QRgb*>(frame.constScanLine(y - monitors[i].area.y)) +
                (shown.left() - monitors[i].area.x);
            std::uint32_t* row = out + static_cast<std::ptrdiff_t>(y - area.y) * wpl;
            for (int x = 0; x < shown.width(); ++x) {
                // The mask drops the frame's top byte and leaves 24 bits of colour.
                row[shown.left() - area.x + x] = scan::pixel_from_rgb24(in[x] & 0xffffffu);
            }
        }
    }
    return image;
}

QImage MonitorStreams::compose() const {
    const std::vector<GridMonitor> monitors = grid();
    const scan::Region bounds = grid_bounds(monitors);
    // The image covers the bounds of all monitors. Strips that no monitor covers stay black, and
    // so does the place of a stream without a frame, whose height is 0.
    QImage image(bounds.width, bounds.height, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const QImage& frame = frames_[i];
        for (int y = 0; y < frame.height(); ++y) {
            std::copy_n(reinterpret_cast<const QRgb*>(frame.constScanLine(y)), frame.width(),
                        reinterpret_cast<QRgb*>(image.scanLine(monitors[i].area.y + y)) +
                            monitors[i].area.x);
        }
    }
    return image;
}

std::optional<StreamTarget> MonitorStreams::target_of(scan::ScreenPoint point) const {
    const std::vector<GridMonitor> monitors = grid();
    std::size_t i = 0;
    // The right and bottom edges are exclusive. A point in a gap between monitors ends the search
    // without a match and has no target.
    while (i < monitors.size() &&
           !(point.x >= monitors[i].area.x && point.y >= monitors[i].area.y &&
             point.x - monitors[i].area.x < monitors[i].area.width &&
             point.y - monitors[i].area.y < monitors[i].area.height)) {
        ++i;
    }
    if (i == monitors.size()) {
        return std::nullopt;
    }
    const scan::Region& area = monitors[i].area;
    // With the portal's own layout, the target is the stream under the point, at the offset from
    // its area's corner in grid pixels, and no further move is needed.
    if (placed_by_portal_) {
        return StreamTarget{places_[i].node_id, static_cast<double>(point.x - area.x),
                            static_cast<double>(point.y - area.y), std::nullopt};
    }
    // The point in the compositor's units, and the last stream's monitor there.
    const QRect shown = layout_rect(monitors[i]);
    // For a monitor at logical x 1920, 1920 wide, whose area starts at grid x 3840 and is 3840
    // wide, grid x 5760 gives 1920 + 1920 * 1920 / 3840 = 2880. The max avoids a division by zero.
    const QPointF target(shown.x() + (point.x - area.x) * static_cast<double>(shown.width()) /
                                         std::max(1, area.width),
                         shown.y() + (point.y - area.y) * static_cast<double>(shown.height()) /
                                         std::max(1, area.height));
    // The list cannot be empty here, as the point was found on one of its monitors.
    const QRect last = layout_rect(monitors.back());
    const QPointF on_last(
        std::clamp(target.x(), static_cast<double>(last.left()), static_cast<double>(last.right())),
        std::clamp(target.y(), static_cast<double>(last.top()),
                   static_cast<double>(last.bottom())));
    // What the last stream cannot reach is left as a relative move. If it starts at x 1920 and the
    // target is x 960, the clamp stops at 1920: the position in the stream is 0 and the move is
    // -960. A target on the last stream itself normally leaves none.
    std::optional<QPointF> then_by;
    if (on_last != target) {
        then_by = target - on_last;
    }
    return StreamTarget{places_.back().node_id, on_last.x() - last.x(), on_last.y() - last.y(),
                        then_by};
}

// Tries three matches, from strict to loose: the same rectangle, the same top-left corner, then
// the same rank from left to right. The result points into `monitors` and is valid only while that
// vector is unchanged.
const GridMonitor* monitor_of_screen(const std::vector<GridMonitor>& monitors, const QRect& screen,
                                     const std::vector<QRect>& all_screens) {
    for (const GridMonitor& monitor : monitors) {
        if (layout_rect(monitor) == screen) {
            return &monitor;
        }
    }
    for (const GridMonitor& monitor : monitors) {
        if (layout_rect(monitor).topLeft() == screen.topLeft()) {
            return &monitor;
        }
    }
    // Ranks can be compared only when both lists have the same length.
    if (all_screens.size() != monitors.size()) {
        return nullptr;
    }
    std::vector<QRect> screens = all_screens;
    std::sort(screens.begin(), screens.end(), left_to_right);
    // Pointers are sorted in place of the monitors, so the caller's order is kept and the result
    // still refers to its elements.
    std::vector<const GridMonitor*> sorted;
    for (const GridMonitor& monitor : monitors) {
        sorted.push_back(&monitor);
    }
    std::sort(sorted.begin(), sorted.end(), [](const GridMonitor* a, const GridMonitor* b) {
        return left_to_right(layout_rect(*a), layout_rect(*b));
    });
    // With screens at x 0 and 1920 and monitors at x 0 and 2880, the screen at 1920 is second and
    // gets the monitor at 2880. A screen missing from the list gives null.
    const auto found = std::find(screens.begin(), screens.end(), screen);
    return found != screens.end() ? sorted[static_cast<std::size_t>(found - screens.begin())]
                                  : nullptr;
}

}  // namespace platform
