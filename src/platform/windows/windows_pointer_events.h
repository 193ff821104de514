#pragma once

#include <QAbstractNativeEventFilter>
#include <QEvent>
#include <deque>
#include <optional>

#include "scan/region.h"

namespace platform {

// Where Windows said the pointer was for each of its mouse messages, in physical screen
// pixels, kept as they arrive so that a handler can learn exactly where its event
// happened: the toolkit hands it over in logical pixels, scaled by the monitor under
// the point.
class WindowsPointerEvents : public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

    // The position (Windows' screen coordinates) of the press, release or motion of that
    // time, if it was seen; events seen before it are dropped. The toolkit gives its events
    // the message's time where Windows hands mouse messages to it through its pointer
    // handler; elsewhere (wine) it stamps them itself, and the event is the first of its
    // kind seen within `tolerance` pixels of `toolkit_point`, the toolkit's own position.
    std::optional<scan::ScreenPoint> take(QEvent::Type type, unsigned long time,
                                          scan::ScreenPoint toolkit_point, int tolerance);

  private:
    struct Seen {
        QEvent::Type type;
        unsigned long time;
        scan::ScreenPoint at;
    };
    std::deque<Seen> seen_;
};

}  // namespace platform
