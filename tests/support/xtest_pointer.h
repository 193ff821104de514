#pragma once

#include <QPoint>
#include <functional>

#include "platform/x11/x11_display.h"

namespace testing_support {

// The pointer driven through XTEST, in screen pixels, as a user's hand would move it.
// `wait` runs between steps (in a Qt test, to let the event loop see each event).
class XTestPointer {
  public:
    explicit XTestPointer(std::function<void()> wait = [] {});

    void move(QPoint to);
    void press();
    void release();
    void click(QPoint at);
    // Press at `from`, move there in a few steps, release at `to`.
    void drag(QPoint from, QPoint to);

  private:
    platform::X11Display display_;
    std::function<void()> wait_;
};

}  // namespace testing_support
