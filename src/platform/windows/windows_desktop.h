#pragma once

#include <memory>

#include "platform/desktop.h"
#include "platform/windows/windows_pointer_events.h"

namespace platform {

// Windows: the screen copied with GDI, clicks through SendInput, own windows found by what
// shows at a point. The program is aware of each monitor's scale, so the one pixel grid is
// the virtual screen's physical pixels, moved to start at (0, 0).
class WindowsDesktop : public Desktop {
  public:
    // Call once the application object exists.
    WindowsDesktop();
    ~WindowsDesktop() override;

    std::shared_ptr<const SessionOpener> sessions() const override { return sessions_; }
    // The overlay shows the screen as it was, the same everywhere Windows runs.
    bool shows_translucent_windows() const override { return false; }
    QImage freeze_screen() const override;
    scan::Region monitor_area(const QScreen& monitor) const override;
    scan::ScreenPoint event_point(const QMouseEvent& event, const QWidget& window) const override;

  private:
    std::shared_ptr<const SessionOpener> sessions_;
    std::unique_ptr<WindowsPointerEvents> pointer_events_;
};

}  // namespace platform
