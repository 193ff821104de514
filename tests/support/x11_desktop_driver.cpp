#include "support/x11_desktop_driver.h"

#include <stdexcept>
#include <utility>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "platform/toolkit_image.h"
#include "platform/x11/x11_capture.h"
#include "platform/x11/x11_pointer.h"
#include "support/waiting.h"
#include "support/x11_top_level.h"

namespace testing_support {
namespace {

// The process that made a window (EWMH _NET_WM_PID), or 0.
long owner_of(Display* display, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &items, &left, &data) == Success &&
        data != nullptr && format == 32 && items == 1) {
        pid = static_cast<long>(*reinterpret_cast<const unsigned long*>(data));
    }
    if (data != nullptr) {
        XFree(data);
    }
    return pid;
}

// The program's viewable window titled "Glimmertap" (of process `pid`, where given), or 0.
// Under a window manager it sits inside the manager's frame, not on the root.
Window find_window(Display* display, std::optional<long> pid) {
    for (const Window client : clients_of(display, "glimmertap")) {
        char* name = nullptr;
        const bool found = XFetchName(display, client, &name) != 0 && name != nullptr &&
                           std::string(name) == "Glimmertap" &&
                           (!pid || owner_of(display, client) == *pid);
        if (name != nullptr) {
            XFree(name);
        }
        if (found) {
            return client;
        }
    }
    return 0;
}

}  // namespace

std::optional<DesktopDriver::FoundWindow> X11DesktopDriver::find_program_window(
    std::optional<long> pid) {
    const Window window = find_window(display_.get(), pid);
    if (window == 0) {
        return std::nullopt;
    }
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display_.get(), window, DefaultRootWindow(display_.get()), 0, 0, &x, &y,
                          &child);
    return FoundWindow{window, QPoint(x, y), std::nullopt};
}

// Whether a viewable window of the program, other than its control window, covers the
// screen's top-left corner: the region overlay.
bool X11DesktopDriver::overlay_shown(const FoundWindow& control, std::optional<long>) {
    Display* display = display_.get();
    for (const Window client : clients_of(display, "glimmertap")) {
        int x = 0, y = 0;
        Window child = 0;
        XWindowAttributes attributes{};
        if (client != control.id && XGetWindowAttributes(display, client, &attributes) != 0 &&
            attributes.width >= 100 &&
            XTranslateCoordinates(display, client, DefaultRootWindow(display), 0, 0, &x, &y,
                                  &child) != 0 &&
            x == 0 && y == 0) {
            return true;
        }
    }
    return false;
}

void X11DesktopDriver::click(QPoint at) {
    platform::X11Pointer(display_.get()).click_at(at.x(), at.y());
}

void X11DesktopDriver::type_over(const std::string& text) {
    Display* display = display_.get();
    // A window manager holds a click on a window (its pointer grab) until it has given the
    // window the focus, then lets the click through; keys are not held meanwhile, and would
    // reach the widget that had the focus before the click. The pointer can be grabbed again
    // once the click has gone through.
    const Window root = DefaultRootWindow(display);
    const bool let_through = wait_until([&] {
        if (XGrabPointer(display, root, False, 0, GrabModeAsync, GrabModeAsync, None, None,
                         CurrentTime) != GrabSuccess) {
            return false;
        }
        XUngrabPointer(display, CurrentTime);
        XSync(display, False);
        return true;
    });
    if (!let_through) {
        throw std::runtime_error("the pointer stays grabbed: the click before the keys is held");
    }
    auto key = [display](KeySym symbol, bool shift) {
        const KeyCode shift_key = XKeysymToKeycode(display, XK_Shift_L);
        const KeyCode code = XKeysymToKeycode(display, symbol);
        if (shift) {
            XTestFakeKeyEvent(display, shift_key, True, CurrentTime);
        }
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        if (shift) {
            XTestFakeKeyEvent(display, shift_key, False, CurrentTime);
        }
    };
    // Select everything (Ctrl+A), then type over it.
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    key(XK_a, false);
    XTestFakeKeyEvent(display, control, False, CurrentTime);
    for (const char c : text) {
        const bool upper = c >= 'A' && c <= 'Z';
        std::string name(1, upper ? static_cast<char>(c - 'A' + 'a') : c);
        for (const auto& [sign, sign_name] : {std::pair{'.', "period"},
                                              {',', "comma"},
                                              {'-', "minus"},
                                              {' ', "space"},
                                              {'_', "underscore"}}) {
            if (c == sign) {
                name = sign_name;
            }
        }
        key(XStringToKeysym(name.c_str()), upper || c == '_');
    }
    XSync(display, False);
}

void X11DesktopDriver::move_window(const FoundWindow& window, QPoint to) {
    XMoveWindow(display_.get(), window.id, to.x(), to.y());
    XSync(display_.get(), False);
}

void X11DesktopDriver::request_close(const FoundWindow& control, std::optional<long>) {
    Display* display = display_.get();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = control.id;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, control.id, False, NoEventMask, &event);
    XSync(display, False);
}

QImage X11DesktopDriver::capture(const QRect& area) {
    platform::X11Capture capture(display_.get());
    const scan::Image pix =
        capture.capture_area(scan::Region{area.x(), area.y(), area.width(), area.height()});
    return platform::to_toolkit_image(pix.get());
}

}  // namespace testing_support
