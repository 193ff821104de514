#pragma once

#include <QAbstractNativeEventFilter>
#include <QEvent>
#include <deque>
#include <optional>

#include "scan/region.h"

namespace platform {

// The root positions of the X server's own pointer events, kept as they arrive so that a
// handler can learn where its event happened. The toolkit rounds positions to its logical
// pixels under display scaling, and asking the server where the pointer is answers for the
// moment of asking: after a fast drag, the press would land where the release is.
class X11PointerEvents : public QAbstractNativeEventFilter {
  public:
    // `xinput_opcode`: the server's major opcode of the X Input extension, whose events the
    // toolkit uses when the server has it; 0 when it does not.
    explicit X11PointerEvents(int xinput_opcode);

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

    // The position of the press, release or motion of that time, if it was seen. Events
    // seen before it are dropped: the toolkit hands them over in the order they came.
    std::optional<scan::ScreenPoint> take(QEvent::Type type, unsigned long time);

  private:
    struct Seen {
        QEvent::Type type;
        unsigned long time;
        scan::ScreenPoint at;
    };
    void add(QEvent::Type type, unsigned long time, scan::ScreenPoint at);

    int xinput_opcode_;
    std::deque<Seen> seen_;
};

}  // namespace platform
