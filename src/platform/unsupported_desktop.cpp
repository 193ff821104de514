/*
 * Refuses to open a session or freeze the screen by throwing the stored reason, while monitor
 * areas and pointer positions are still worked out, converted with the ratio of the screen
 * concerned.
 */
#include "platform/unsupported_desktop.h"

#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

#include "platform/screen_pixels.h"

namespace platform {
namespace {

class RefusedSessions : public SessionOpener {
  public:
    explicit RefusedSessions(scan::Failure reason) : reason_(std::move(reason)) {}
    std::unique_ptr<DesktopSession> open_session() const override { throw reason_; }

  private:
    scan::Failure reason_;
};

}  // namespace

// `reason_` has to stay declared before `sessions_`: the opener copies the member, the parameter
// having been moved from by then.
UnsupportedDesktop::UnsupportedDesktop(scan::Failure reason)
    : reason_(std::move(reason)), sessions_(std::make_shared<RefusedSessions>(reason_)) {}

QImage UnsupportedDesktop::freeze_screen() const {
    throw reason_;
}

scan::Region UnsupportedDesktop::monitor_area(const QScreen& monitor) const {
    return to_screen_pixels(monitor.geometry(), &monitor);
}

scan::ScreenPoint UnsupportedDesktop::event_point(const QMouseEvent& event,
                                                  const QWidget& window) const {
    const QPoint at = to_screen_pixels(event.globalPosition(), window.screen());
    return scan::ScreenPoint{at.x(), at.y()};
}

}  // namespace platform
