#include "platform/x11/x11_desktop.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

#include <X11/Xlib.h>

#include "platform/screen_pixels.h"
#include "platform/toolkit_image.h"
#include "platform/x11/x11_capture.h"
#include "platform/x11/x11_compositor.h"
#include "platform/x11/x11_session.h"

namespace platform {
namespace {

int xinput_opcode(Display* display) {
    int opcode = 0, event = 0, error = 0;
    return XQueryExtension(display, "XInputExtension", &opcode, &event, &error) != 0 ? opcode : 0;
}

}  // namespace

bool x11_display_opens() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    XCloseDisplay(display);
    return true;
}

X11Desktop::X11Desktop()
    // The toolkit names every window of the program's class after the application (its
    // WM_CLASS), the same in every copy of the program.
    : sessions_(std::make_shared<X11Sessions>(QCoreApplication::applicationName().toStdString())),
      pointer_events_(std::make_unique<X11PointerEvents>(xinput_opcode(display_.get()))) {
    QCoreApplication::instance()->installNativeEventFilter(pointer_events_.get());
}

X11Desktop::~X11Desktop() {
    // The application object may be gone already (a desktop kept to the end of the process).
    if (auto* application = QCoreApplication::instance()) {
        application->removeNativeEventFilter(pointer_events_.get());
    }
}

bool X11Desktop::shows_translucent_windows() const {
    return compositor_running(display_.get());
}

QImage X11Desktop::freeze_screen() const {
    X11Capture capture(display_.get());
    const scan::Image pix = capture.capture_screen();
    return to_toolkit_image(pix.get());
}

scan::Region X11Desktop::monitor_area(const QScreen& monitor) const {
    return to_screen_pixels(monitor.geometry(), &monitor);
}

scan::ScreenPoint X11Desktop::event_point(const QMouseEvent& event, const QWidget& window) const {
    if (const auto seen = pointer_events_->take(event.type(), event.timestamp())) {
        return *seen;
    }
    const QPoint at = to_screen_pixels(event.globalPosition(), window.screen());
    return scan::ScreenPoint{at.x(), at.y()};
}

}  // namespace platform
