#include "support/program_window.h"

#include <QLabel>
#include <QLayout>
#include <QWidget>
#include <functional>
#include <stdexcept>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "control_window.h"
#include "platform/unsupported_desktop.h"
#include "platform/x11/x11_capture.h"
#include "platform/x11/x11_pointer.h"
#include "support/scan_fakes.h"
#include "support/x11_top_level.h"

namespace testing_support {
namespace {

// The process that made a window (EWMH _NET_WM_PID), or 0.
pid_t owner_of(Display* display, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &items, &left, &data) == Success &&
        data != nullptr && format == 32 && items == 1) {
        pid = static_cast<pid_t>(*reinterpret_cast<const unsigned long*>(data));
    }
    if (data != nullptr) {
        XFree(data);
    }
    return pid;
}

// The program's viewable window titled "Glimmertap" (of process `pid`, if not 0), or 0.
// Under a window manager it sits inside the manager's frame, not on the root.
Window find_program_window(Display* display, pid_t pid) {
    for (const Window client : clients_of(display, "glimmertap")) {
        char* name = nullptr;
        const bool found = XFetchName(display, client, &name) != 0 && name != nullptr &&
                           std::string(name) == "Glimmertap" &&
                           (pid == 0 || owner_of(display, client) == pid);
        if (name != nullptr) {
            XFree(name);
        }
        if (found) {
            return client;
        }
    }
    return 0;
}

// Whether a viewable window of the program, other than its control window, covers the
// screen's top-left corner: the region overlay.
bool overlay_shown(Display* display, Window control_window) {
    for (const Window client : clients_of(display, "glimmertap")) {
        int x = 0, y = 0;
        Window child = 0;
        XWindowAttributes attributes{};
        if (client != control_window && XGetWindowAttributes(display, client, &attributes) != 0 &&
            attributes.width >= 100 &&
            XTranslateCoordinates(display, client, DefaultRootWindow(display), 0, 0, &x, &y,
                                  &child) != 0 &&
            x == 0 && y == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

ProgramWindow::ProgramWindow() = default;
ProgramWindow::~ProgramWindow() = default;

void ProgramWindow::attach(std::chrono::milliseconds timeout,
                           const std::function<std::string()>& why_not, pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while ((window_ = find_program_window(display_.get(), pid)) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            throw std::runtime_error("the program's window did not appear" +
                                     (why_not ? ": " + why_not() : std::string()));
        }
        std::this_thread::sleep_for(50ms);
    }
    std::this_thread::sleep_for(500ms);  // painted
    find_origin();

    // A window of the same build, laid out but not shown, tells where each widget is. It
    // never scans nor selects, so it needs no real desktop.
    reference_ = std::make_unique<ControlWindow>(
        std::make_shared<scan::RunState>(), std::make_shared<SilentConsole>(),
        std::make_shared<platform::UnsupportedDesktop>("a window only laid out"),
        [](scan::WorkerId, auto) {});
    reference_->setAttribute(Qt::WA_DontShowOnScreen);
    reference_->show();
}

QPoint ProgramWindow::on_screen(const char* widget) const {
    const auto* w = reference_->findChild<QWidget*>(widget);
    if (w == nullptr) {
        throw std::runtime_error(std::string("no widget ") + widget);
    }
    // The reference window's logical pixels, in screen pixels.
    const qreal ratio = reference_->devicePixelRatioF();
    const QPoint centre = w->mapTo(reference_.get(), w->rect().center());
    return origin_ + QPoint(qRound(centre.x() * ratio), qRound(centre.y() * ratio));
}

void ProgramWindow::press(const char* widget) {
    const QPoint at = on_screen(widget);
    platform::X11Pointer(display_.get()).click_at(at.x(), at.y());
    // A window manager may hold a press a moment; the next click must not overtake it.
    std::this_thread::sleep_for(20ms);
}

void ProgramWindow::type_into(const char* entry, const std::string& text) {
    press(entry);
    Display* display = display_.get();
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
    std::this_thread::sleep_for(200ms);  // the program has taken the keys
}

bool ProgramWindow::wait_for_overlay(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (overlay_shown(display_.get(), window_)) {
            std::this_thread::sleep_for(200ms);  // painted
            return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

void ProgramWindow::find_origin() {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display_.get(), window_, DefaultRootWindow(display_.get()), 0, 0, &x, &y,
                          &child);
    origin_ = QPoint(x, y);
}

void ProgramWindow::move_to(QPoint to) {
    XMoveWindow(display_.get(), window_, to.x(), to.y());
    XSync(display_.get(), False);
    std::this_thread::sleep_for(500ms);  // moved and painted
    find_origin();
}

void ProgramWindow::request_close() {
    Display* display = display_.get();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window_, False, NoEventMask, &event);
    XSync(display, False);
}

bool ProgramWindow::label_shows(const char* name, const QString& text, const char* colour) {
    auto* label = reference_->findChild<QLabel*>(name);
    if (label == nullptr) {
        throw std::runtime_error(std::string("no label ") + name);
    }
    const QString previous = label->text();
    const QPalette previous_palette = label->palette();
    set_label(label, text, colour);
    reference_->layout()->activate();
    const QRect box(label->mapTo(reference_.get(), QPoint(0, 0)), label->size());
    // The whole row across the window: a longer or shorter text shows there too.
    const QRect row(0, box.y(), reference_->width(), box.height());
    const QImage expected = reference_->grab(row).toImage().convertToFormat(QImage::Format_RGB32);
    label->setText(previous);
    label->setPalette(previous_palette);
    reference_->layout()->activate();

    platform::X11Capture capture(display_.get());
    const scan::Image screen = capture.capture_screen();
    const int top = qRound(row.y() * reference_->devicePixelRatioF());
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            int r = 0, g = 0, b = 0;
            pixGetRGBPixel(screen.get(), origin_.x() + x, origin_.y() + top + y, &r, &g, &b);
            if (expected.pixel(x, y) != qRgb(r, g, b)) {
                return false;
            }
        }
    }
    return true;
}

bool ProgramWindow::wait_for_label(const char* label, const QString& text, const char* colour,
                                   std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (label_shows(label, text, colour)) {
            return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

}  // namespace testing_support
