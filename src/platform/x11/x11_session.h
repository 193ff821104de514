#pragma once

#include <memory>
#include <string>

#include "platform/desktop_session.h"

namespace platform {

// Opens X11 sessions: each one its own connection to $DISPLAY, with the capture, the XTEST
// pointer and the own-window test over it.
class X11Sessions : public SessionOpener {
  public:
    // `window_class`: the class (WM_CLASS) of this program's windows.
    explicit X11Sessions(std::string window_class);

    std::unique_ptr<DesktopSession> open_session() const override;

  private:
    std::string window_class_;
};

}  // namespace platform
