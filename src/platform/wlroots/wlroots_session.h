#pragma once

#include <memory>

#include "platform/desktop_session.h"

namespace platform {

class OwnWindowPixels;

// Opens wlroots sessions: each its own connection to the compositor, with the screen
// copy, one virtual pointer for the session's life, and the own-window test by pixels.
class WlrootsSessions : public SessionOpener {
  public:
    // `own_windows`: what the program's windows show, kept up to date on the UI thread.
    explicit WlrootsSessions(std::shared_ptr<const OwnWindowPixels> own_windows);

    std::unique_ptr<DesktopSession> open_session() const override;

  private:
    std::shared_ptr<const OwnWindowPixels> own_windows_;
};

}  // namespace platform
