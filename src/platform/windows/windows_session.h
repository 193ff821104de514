#pragma once

#include <memory>

#include "platform/desktop_session.h"

namespace platform {

// Opens Windows sessions: the GDI capture, the SendInput pointer and the own-window test,
// which any thread may use.
class WindowsSessions : public SessionOpener {
  public:
    std::unique_ptr<DesktopSession> open_session() const override;
};

}  // namespace platform
