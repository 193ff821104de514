/*
 * Bundles one X connection with the capture, pointer and own-window test that use it. X11Sessions
 * keeps only the window class, so each open_session call connects anew, and a failing constructor
 * reaches its caller as an exception.
 */
#include "platform/x11/x11_session.h"

#include "platform/x11/x11_capture.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_own_windows.h"
#include "platform/x11/x11_pointer.h"
#include "platform/x11/x11_xwayland.h"

namespace platform {
namespace {

class X11Session : public DesktopSession {
  public:
    explicit X11Session(const std::string& window_class)
        : capture_(display_.get()),
          checked_capture_(capture_, display_.get()),
          pointer_(display_.get()),
          own_windows_(display_.get(), window_class) {}

    ScreenCapture& capture() override { return checked_capture_; }
    Pointer& pointer() override { return pointer_; }
    OwnWindows& own_windows() override { return own_windows_; }

  private:
    // Must stay the first member: those below take its raw pointer while being constructed, and
    // reverse destruction closes the connection after they are gone.
    X11Display display_;
    X11Capture capture_;
    XwaylandCheckedCapture checked_capture_;  // a black screen under Xwayland, told
    X11Pointer pointer_;
    X11OwnWindows own_windows_;
};

}  // namespace

X11Sessions::X11Sessions(std::string window_class) : window_class_(std::move(window_class)) {}

std::unique_ptr<DesktopSession> X11Sessions::open_session() const {
    return std::make_unique<X11Session>(window_class_);
}

}  // namespace platform
