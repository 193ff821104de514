#pragma once

#include <QDBusConnection>
#include <memory>

namespace platform {

class PortalSession;
class SharedScreen;

// The program's one screen sharing session: begun at the first Start, kept for the rest of
// the run (the user is asked once), and begun again, asking again, when a Start finds that
// it has ended. UI thread.
class ScreenSharing {
  public:
    explicit ScreenSharing(QDBusConnection bus);
    ~ScreenSharing();

    // The session, begun now if there is none or it has ended.
    std::shared_ptr<SharedScreen> session();
    // The session if there is one that has not ended, else null.
    std::shared_ptr<SharedScreen> current() const;
    // Closes the session at the portal: call before the program ends.
    void close();

  private:
    QDBusConnection bus_;
    std::shared_ptr<PortalSession> session_;
};

}  // namespace platform
