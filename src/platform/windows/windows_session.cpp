/*
 * Bundles a capture, a pointer and an own-window test into one session, made anew by each
 * open_session(). The session holds them by value, so the references it hands out are valid only
 * while it lives.
 */
#include "platform/windows/windows_session.h"

#include "platform/windows/windows_capture.h"
#include "platform/windows/windows_own_windows.h"
#include "platform/windows/windows_pointer.h"

namespace platform {
namespace {

class WindowsSession : public DesktopSession {
  public:
    ScreenCapture& capture() override { return capture_; }
    Pointer& pointer() override { return pointer_; }
    OwnWindows& own_windows() override { return own_windows_; }

  private:
    WindowsCapture capture_;
    WindowsPointer pointer_;
    WindowsOwnWindows own_windows_;
};

}  // namespace

std::unique_ptr<DesktopSession> WindowsSessions::open_session() const {
    return std::make_unique<WindowsSession>();
}

}  // namespace platform
