/*
 * Builds sessions that each own a connection and the capture, pointer and own-window test working
 * over it, while the record of the program's window pixels is shared between them.
 */
#include "platform/wlroots/wlroots_session.h"

#include "platform/own_window_pixels.h"
#include "platform/wlroots/wayland_connection.h"
#include "platform/wlroots/wlroots_capture.h"
#include "platform/wlroots/wlroots_pointer.h"

namespace platform {
namespace {

class WlrootsSession : public DesktopSession {
  public:
    // The lambda keeps `this`, so the session must stay at one address for as long as own_windows_
    // may call it.
    explicit WlrootsSession(std::shared_ptr<const OwnWindowPixels> own_windows)
        : capture_(connection_),
          pointer_(connection_),
          own_windows_(
              capture_, [this](scan::ScreenPoint point) { return capture_.density_at(point); },
              std::move(own_windows)) {}

    ScreenCapture& capture() override { return capture_; }
    Pointer& pointer() override { return pointer_; }
    OwnWindows& own_windows() override { return own_windows_; }

  private:
    // Declared first, so it is built before the members that use it and destroyed after them; the
    // pointer's destructor still makes a round trip on it.
    WaylandConnection connection_;
    WlrootsCapture capture_;
    WlrootsPointer pointer_;
    PixelOwnWindows own_windows_;
};

}  // namespace

WlrootsSessions::WlrootsSessions(std::shared_ptr<const OwnWindowPixels> own_windows)
    : own_windows_(std::move(own_windows)) {}

std::unique_ptr<DesktopSession> WlrootsSessions::open_session() const {
    return std::make_unique<WlrootsSession>(own_windows_);
}

}  // namespace platform
