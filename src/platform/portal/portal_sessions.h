#pragma once

#include <QObject>
#include <memory>

#include "platform/desktop_session.h"

namespace platform {

class OwnWindowPixels;
class ScreenSharing;

// Opens the workers' sessions on a desktop reached through the desktop portal: each takes
// the program's one screen sharing session (begun by the first, the user asked once) from
// the UI thread, and waits until it shares the screen. Not to be called on the UI thread,
// which does the waiting's other half.
class PortalSessions : public SessionOpener {
  public:
    // `sharing` lives on the UI thread, whose event loop runs `ui`'s queued calls;
    // `pixels` are the program's windows as the desktop's watcher renders them.
    PortalSessions(std::weak_ptr<ScreenSharing> sharing, QObject* ui,
                   std::shared_ptr<const OwnWindowPixels> pixels);

    // Waits as long as the user takes to answer the desktop's dialog.
    std::unique_ptr<DesktopSession> open_session() const override;
    std::unique_ptr<DesktopSession> open_session_for(
        const std::function<bool()>& still_wanted) const override;

    // How long a click may take the portal.
    static constexpr std::chrono::seconds click_limit{10};

  private:
    std::weak_ptr<ScreenSharing> sharing_;
    QObject* ui_;
    std::shared_ptr<const OwnWindowPixels> pixels_;
};

}  // namespace platform
