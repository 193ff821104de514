#pragma once

#include <memory>

#include "platform/desktop.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_pointer_events.h"

namespace platform {

// An X server: the toolkit on its X11 platform, the screen read from the root window,
// clicks through XTEST. One pixel grid: the root window's.
class X11Desktop : public Desktop {
  public:
    // Call once the application object exists. Throws std::runtime_error when the display
    // cannot be opened.
    X11Desktop();
    ~X11Desktop() override;

    std::shared_ptr<const SessionOpener> sessions() const override { return sessions_; }
    bool shows_translucent_windows() const override;
    QImage freeze_screen() const override;
    scan::Region monitor_area(const QScreen& monitor) const override;
    scan::ScreenPoint event_point(const QMouseEvent& event, const QWidget& window) const override;

  private:
    X11Display display_;  // the UI thread's own connection
    std::shared_ptr<const SessionOpener> sessions_;
    std::unique_ptr<X11PointerEvents> pointer_events_;
};

// Whether an X display can be opened ($DISPLAY).
bool x11_display_opens();

}  // namespace platform
