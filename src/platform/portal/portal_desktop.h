#pragma once

#include <QMetaObject>
#include <memory>

#include "platform/desktop.h"

namespace platform {

class OwnWindowPixels;
class OwnWindowWatcher;
class ScreenSharing;
class WindowPointerPositions;

// A Wayland desktop reached through the desktop portal (GNOME, KDE): the screen read from
// the screen cast streams of one remote desktop session, clicks sent through that session,
// the user asked once per run in the desktop's own dialog. The toolkit runs natively on
// Wayland. The grid is the streams' monitors, each with all its pixels; the program's own
// windows are found by their pixels.
class PortalDesktop : public Desktop {
  public:
    // Call once the application object exists, on the session bus that has the portal
    // (see missing_portal). The session is closed at the portal when the application quits.
    PortalDesktop();
    ~PortalDesktop() override;

    std::shared_ptr<const SessionOpener> sessions() const override { return sessions_; }
    bool shows_translucent_windows() const override { return true; }
    QImage freeze_screen() const override;
    scan::Region monitor_area(const QScreen& monitor) const override;
    scan::ScreenPoint event_point(const QMouseEvent& event, const QWidget& window) const override;

  private:
    std::shared_ptr<ScreenSharing> sharing_;
    std::shared_ptr<OwnWindowPixels> pixels_;
    std::unique_ptr<OwnWindowWatcher> watcher_;
    std::unique_ptr<WindowPointerPositions> pointer_positions_;
    std::shared_ptr<const SessionOpener> sessions_;
    QMetaObject::Connection quitting_;
};

}  // namespace platform
