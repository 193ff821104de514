#pragma once

#include <memory>
#include <vector>

#include "platform/desktop.h"
#include "platform/monitor_grid.h"
#include "platform/own_window_pixels.h"
#include "platform/window_pointer_positions.h"
#include "platform/wlroots/wayland_connection.h"

namespace platform {

// A Wayland compositor of the wlroots family (sway, Hyprland, river, Wayfire): the toolkit
// on its Wayland platform, the screen read through the compositor's screen copy, clicks
// through a virtual pointer. The grid is the outputs' pixels laid out as monitor_grid.h
// says. A Wayland client is not told where its windows are: the program's own windows are
// found by their pixels, and pointer positions come from the windows that receive them.
class WlrootsDesktop : public Desktop {
  public:
    // Call once the application object exists. Throws std::runtime_error when the
    // compositor cannot be reached.
    WlrootsDesktop();
    ~WlrootsDesktop() override;

    std::shared_ptr<const SessionOpener> sessions() const override { return sessions_; }
    // A full-screen window, as the overlay is, hides the windows beneath it: sway draws it
    // over black. The overlay shows the screen as it was instead.
    bool shows_translucent_windows() const override { return false; }
    QImage freeze_screen() const override;
    scan::Region monitor_area(const QScreen& monitor) const override;
    scan::ScreenPoint event_point(const QMouseEvent& event, const QWidget& window) const override;

  private:
    // The outputs on the grid as they are now.
    std::vector<GridMonitor> monitors() const;

    // The UI thread's own connection, for the layout of the outputs.
    mutable WaylandConnection connection_;
    std::shared_ptr<OwnWindowPixels> own_window_pixels_;
    OwnWindowWatcher own_window_watcher_;
    mutable WindowPointerPositions pointer_positions_;
    std::shared_ptr<const SessionOpener> sessions_;
};

// Whether the Wayland compositor of this session ($WAYLAND_DISPLAY) offers what this
// backend needs: the screen copy, the virtual pointer and the outputs' layout.
bool wlroots_offered();

// Has the toolkit leave the windows' frames to the compositor where it draws them. Call
// before the application object is made.
void leave_decorations_to_compositor();

}  // namespace platform
