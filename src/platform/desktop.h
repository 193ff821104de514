#pragma once

#include <QImage>
#include <memory>
#include <string>

#include "platform/desktop_session.h"
#include "scan/region.h"

class QMouseEvent;
class QScreen;
class QWidget;

namespace platform {

// The desktop the program runs on, as the UI thread sees it: one implementation per kind of
// window system, picked at start-up (see load_desktop.h). Workers reach it through the
// sessions it opens. Every pixel position here is on the one grid that the capture, the
// search region and the clicks share: the screen's pixels, origin at its top-left corner.
class Desktop {
  public:
    virtual ~Desktop() = default;

    // What workers open their sessions with. It holds no widget and may outlive the desktop.
    virtual std::shared_ptr<const SessionOpener> sessions() const = 0;

    // UI thread only, from here on.

    // Whether windows can be translucent here (a compositor shows what lies beneath them).
    virtual bool shows_translucent_windows() const = 0;
    // The whole screen as it is now, for the overlay to paint where windows cannot be
    // translucent. Throws std::runtime_error with the reason when it cannot be captured.
    virtual QImage freeze_screen() const = 0;
    // The part of the screen grid that a monitor covers.
    virtual scan::Region monitor_area(const QScreen& monitor) const = 0;
    // Where a pointer event happened, exactly, in screen pixels: the event's own position,
    // not where the pointer is by the time it is handled, and not rounded to the toolkit's
    // logical pixels under display scaling. `window` received the event.
    virtual scan::ScreenPoint event_point(const QMouseEvent& event,
                                          const QWidget& window) const = 0;
};

}  // namespace platform
