/*
 * Sends fake pointer events through XTEST on the object's own display connection. Moving, pressing
 * and releasing each sync with the server before running `wait_`; clicks and drags chain them, so
 * a button acts wherever the last move left the pointer.
 */
#include "xtest_pointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace testing_support {

XTestPointer::XTestPointer(std::function<void()> wait) : wait_(std::move(wait)) {}

void XTestPointer::move(QPoint to) {
    XTestFakeMotionEvent(display_.get(), DefaultScreen(display_.get()), to.x(), to.y(),
                         CurrentTime);
    XSync(display_.get(), False);
    wait_();
}

void XTestPointer::press() {
    XTestFakeButtonEvent(display_.get(), 1, True, CurrentTime);
    XSync(display_.get(), False);
    wait_();
}

void XTestPointer::release() {
    XTestFakeButtonEvent(display_.get(), 1, False, CurrentTime);
    XSync(display_.get(), False);
    wait_();
}

void XTestPointer::click(QPoint at) {
    move(at);
    press();
    release();
}

void XTestPointer::drag(QPoint from, QPoint to) {
    move(from);
    press();
    constexpr int steps = 4;
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing makes the last step land exactly on `to`: a distance of 10
        // gives 3, 5, 8, 10.
        move(from + (to - from) * i / steps);
    }
    release();
}

}  // namespace testing_support
