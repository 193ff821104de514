#pragma once

#include <functional>
#include <memory>

#include "platform/own_windows.h"
#include "platform/pointer.h"
#include "platform/screen_capture.h"

namespace platform {

// What one scanning worker reaches the desktop through: its own connection to the window
// system, made and used on the worker's thread only.
class DesktopSession {
  public:
    virtual ~DesktopSession() = default;
    virtual ScreenCapture& capture() = 0;
    virtual Pointer& pointer() = 0;
    virtual OwnWindows& own_windows() = 0;
};

// Opens sessions. Safe to call from any thread; it touches no widget.
class SessionOpener {
  public:
    virtual ~SessionOpener() = default;
    // A session of the calling thread's own. Throws std::runtime_error, with a reason a
    // user can act on, when this desktop cannot be read or clicked.
    virtual std::unique_ptr<DesktopSession> open_session() const = 0;
    // The same for a worker that may be stopped meanwhile: a desktop that asks the user
    // before it lets a program read the screen may keep it waiting. Null once
    // `still_wanted` returns false; the session's own waits end then too. It is called on
    // the calling thread and must stay callable as long as the session lives.
    virtual std::unique_ptr<DesktopSession> open_session_for(
        const std::function<bool()>& still_wanted) const {
        static_cast<void>(still_wanted);
        return open_session();
    }
};

}  // namespace platform
