// Drives Glimmertap's window on the current X display, whichever binary shows it:
//
//   drive_program wait            waits until the window is on screen, prints its id
//   drive_program press WIDGET    clicks the widget of that object name, through XTEST
//   drive_program close           asks the window to close, as the window manager does
//
// The widget's place comes from a control window of this build laid out off screen, as the
// desktop tests do it. Exits 1 with a line on standard error when the window never shows.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "control_window.h"
#include "scan/x11_display.h"
#include "scan/x11_pointer.h"
#include "support/scan_fakes.h"

namespace {

using namespace std::chrono_literals;

// The mapped top-level window titled "Glimmertap", or 0.
Window find_program_window(Display* display) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) == 0) {
        return 0;
    }
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes{};
        char* name = nullptr;
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable && XFetchName(display, children[i], &name) != 0 &&
            name != nullptr) {
            if (std::string(name) == "Glimmertap") {
                found = children[i];
            }
            XFree(name);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

Window wait_for_program_window(Display* display) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (const Window window = find_program_window(display); window != 0) {
            return window;
        }
        std::this_thread::sleep_for(50ms);
    }
    throw std::runtime_error("the program's window did not appear");
}

void press(Display* display, Window window, const char* widget_name) {
    ControlWindow reference(std::make_shared<RunState>(),
                            std::make_shared<testing_support::SilentConsole>(),
                            [](WorkerId, auto) {});
    reference.setAttribute(Qt::WA_DontShowOnScreen);
    reference.show();
    const auto* widget = reference.findChild<QWidget*>(widget_name);
    if (widget == nullptr) {
        throw std::runtime_error(std::string("the window has no widget ") + widget_name);
    }
    const qreal ratio = reference.devicePixelRatioF();
    const QPoint centre = widget->mapTo(&reference, widget->rect().center());
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), qRound(centre.x() * ratio),
                          qRound(centre.y() * ratio), &x, &y, &child);
    scan::X11Pointer(display).click_at(x, y);
}

void request_close(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString command = args.value(1);
    if (!(command == "wait" || command == "close" || (command == "press" && args.size() == 3))) {
        std::fprintf(stderr, "usage: drive_program wait | press WIDGET | close\n");
        return 2;
    }
    try {
        scan::X11Display display;
        const Window window = wait_for_program_window(display.get());
        if (command == "wait") {
            std::printf("%lu\n", window);
        } else if (command == "press") {
            press(display.get(), window, qPrintable(args[2]));
        } else if (command == "close") {
            request_close(display.get(), window);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "drive_program: %s\n", error.what());
        return 1;
    }
    return 0;
}
