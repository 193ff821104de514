// Waits until a part of the test desktop on $DISPLAY is really up, or sets its background.
// tests/support/with_desktop builds and runs it; it needs nothing but Xlib.
//   desktop_ready background RRGGBB   a solid root background that compositors see too
//   desktop_ready window-manager      an EWMH window manager that manages a new window
//   desktop_ready panel               a mapped panel whose strut the window manager honours
//   desktop_ready compositor          a compositing manager that blends translucent windows
// Exits 0 when ready, 1 after 60 s or on error, 2 on bad usage.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;

constexpr auto timeout = 60s;  // ends as soon as the part is up: long enough for a busy machine
constexpr auto poll_interval = 20ms;

int ignore_errors(Display*, XErrorEvent*) {
    return 0;
}

// A property of 32-bit items (CARDINAL, WINDOW, ATOM), or nothing when it is not set.
std::optional<std::vector<long>> long_property(Display* display, Window window, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) != Success ||
        type == None || format != 32) {
        if (data != nullptr) {
            XFree(data);
        }
        return std::nullopt;
    }
    // Xlib hands 32-bit items over as longs.
    const auto* items = reinterpret_cast<const long*>(data);
    std::vector<long> values(items, items + count);
    XFree(data);
    return values;
}

std::string text_property(Display* display, Window window, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 8) {
        text.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return text;
}

template <typename Ready>
bool wait_until(Ready ready) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready()) {
            return true;
        }
        std::this_thread::sleep_for(poll_interval);
    }
    return false;
}

std::vector<Window> children_of(Display* display, Window window) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> found;
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0) {
        found.assign(children, children + count);
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

unsigned long pixel_at(Display* display, int x, int y) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return 0;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return pixel;
}

int set_background(Display* display, const char* colour) {
    char* end = nullptr;
    const unsigned long rgb = std::strtoul(colour, &end, 16);
    if (end == colour || *end != '\0' || rgb > 0xffffff) {
        std::fprintf(stderr, "desktop_ready: not a colour: %s\n", colour);
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    if (visual->c_class != TrueColor) {
        std::fprintf(stderr, "desktop_ready: the root visual is not true colour\n");
        return 1;
    }
    auto channel = [&](unsigned long value, unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
        return (value * mask / 255) << shift;
    };
    const unsigned long pixel = channel((rgb >> 16) & 0xff, visual->red_mask) |
                                channel((rgb >> 8) & 0xff, visual->green_mask) |
                                channel(rgb & 0xff, visual->blue_mask);
    // A small tile: compositors paint the root pixmap named by _XROOTPMAP_ID repeated,
    // and without one they paint their own grey instead of the root's background.
    const Pixmap tile = XCreatePixmap(display, root, 8, 8, DefaultDepth(display, screen));
    GC gc = XCreateGC(display, tile, 0, nullptr);
    XSetForeground(display, gc, pixel);
    XFillRectangle(display, tile, gc, 0, 0, 8, 8);
    XFreeGC(display, gc);
    XSetWindowBackgroundPixmap(display, root, tile);
    XClearWindow(display, root);
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
        XChangeProperty(display, root, XInternAtom(display, name, False), XA_PIXMAP, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&tile), 1);
    }
    // The tile outlives this connection.
    XSetCloseDownMode(display, RetainPermanent);
    return 0;
}

int wait_for_window_manager(Display* display) {
    const Window root = DefaultRootWindow(display);
    Window check = 0;
    // EWMH: the root names a window that names itself.
    if (!wait_until([&] {
            const auto on_root = long_property(display, root, "_NET_SUPPORTING_WM_CHECK");
            if (!on_root || on_root->empty()) {
                return false;
            }
            check = static_cast<Window>((*on_root)[0]);
            const auto on_check = long_property(display, check, "_NET_SUPPORTING_WM_CHECK");
            return on_check && !on_check->empty() && static_cast<Window>((*on_check)[0]) == check;
        })) {
        std::fprintf(stderr, "desktop_ready: no window manager announced itself\n");
        return 1;
    }
    // The manager has announced itself; it is up once it takes a new window on (ICCCM
    // WM_STATE on the window). Openbox drops a window mapped while it is still starting,
    // so a new window is mapped now and then, and any of them taken on will do: a busy
    // manager may take the first one late.
    std::vector<Window> probes;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto next_probe = std::chrono::steady_clock::now();
    bool managed = false;
    while (!managed && std::chrono::steady_clock::now() < deadline) {
        if (std::chrono::steady_clock::now() >= next_probe) {
            XSetWindowAttributes attributes{};
            const Window probe = XCreateWindow(display, root, 0, 0, 16, 16, 0, CopyFromParent,
                                               InputOutput, CopyFromParent, 0, &attributes);
            XStoreName(display, probe, "desktop_ready");
            XMapWindow(display, probe);
            XSync(display, False);
            probes.push_back(probe);
            next_probe += 250ms;
        }
        for (std::size_t i = 0; i < probes.size() && !managed; ++i) {
            managed = long_property(display, probes[i], "WM_STATE").has_value();
            if (managed && probes.size() > 1) {
                std::fprintf(stderr, "desktop_ready: managed at try %zu of %zu\n", i + 1,
                             probes.size());
            }
        }
        if (!managed) {
            std::this_thread::sleep_for(poll_interval);
        }
    }
    for (const Window probe : probes) {
        XDestroyWindow(display, probe);
    }
    XSync(display, False);
    if (!managed) {
        std::fprintf(stderr, "desktop_ready: the window manager does not manage new windows\n");
        return 1;
    }
    std::printf("%s\n", text_property(display, check, "_NET_WM_NAME").c_str());
    return 0;
}

// The window's strut (EWMH _NET_WM_STRUT_PARTIAL), when it reserves an edge of the screen.
std::optional<std::vector<long>> strut_of(Display* display, Window window) {
    auto strut = long_property(display, window, "_NET_WM_STRUT_PARTIAL");
    if (!strut || strut->size() < 4 ||
        ((*strut)[0] | (*strut)[1] | (*strut)[2] | (*strut)[3]) == 0) {
        return std::nullopt;
    }
    return strut;
}

int wait_for_panel(Display* display) {
    const Window root = DefaultRootWindow(display);
    XWindowAttributes screen{};
    XGetWindowAttributes(display, root, &screen);
    std::string panel;
    const bool ready = wait_until([&] {
        // A viewable top-level window, or a client window inside a frame, with a strut.
        std::optional<std::vector<long>> strut;
        for (const Window top : children_of(display, root)) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, top, &attributes) == 0 ||
                attributes.map_state != IsViewable) {
                continue;
            }
            std::vector<Window> candidates{top};
            for (const Window inner : children_of(display, top)) {
                candidates.push_back(inner);
            }
            for (const Window candidate : candidates) {
                if ((strut = strut_of(display, candidate))) {
                    XClassHint hint{};
                    if (XGetClassHint(display, candidate, &hint) != 0) {
                        panel = hint.res_name != nullptr ? hint.res_name : "";
                        XFree(hint.res_name);
                        XFree(hint.res_class);
                    }
                    break;
                }
            }
            if (strut) {
                break;
            }
        }
        // Only a panel at the top or bottom counts.
        const long top = strut ? (*strut)[2] : 0, bottom = strut ? (*strut)[3] : 0;
        if (top == 0 && bottom == 0) {
            return false;
        }
        // The window manager has taken the strut into the work area.
        const auto area = long_property(display, root, "_NET_WORKAREA");
        return area && area->size() >= 4 && (top == 0 || (*area)[1] >= top) &&
               (bottom == 0 || (*area)[1] + (*area)[3] <= screen.height - bottom);
    });
    if (!ready) {
        std::fprintf(stderr, "desktop_ready: no panel reserves the top or bottom of the screen\n");
        return 1;
    }
    const auto area = long_property(display, root, "_NET_WORKAREA");
    std::printf("%s work area %ldx%ld+%ld+%ld\n", panel.c_str(), (*area)[2], (*area)[3], (*area)[0],
                (*area)[1]);
    return 0;
}

int wait_for_compositor(Display* display) {
    const int screen = DefaultScreen(display);
    const Atom selection =
        XInternAtom(display, ("_NET_WM_CM_S" + std::to_string(screen)).c_str(), False);
    if (!wait_until([&] { return XGetSelectionOwner(display, selection) != None; })) {
        std::fprintf(stderr, "desktop_ready: no compositing manager took _NET_WM_CM_S%d\n", screen);
        return 1;
    }
    // The manager owns the selection before it paints: it is up once a half-transparent
    // black window shows the background darkened (without compositing it would be black).
    XVisualInfo wanted{};
    wanted.screen = screen;
    wanted.depth = 32;
    wanted.c_class = TrueColor;
    int count = 0;
    XVisualInfo* found = XGetVisualInfo(
        display, VisualScreenMask | VisualDepthMask | VisualClassMask, &wanted, &count);
    if (found == nullptr) {
        std::fprintf(stderr, "desktop_ready: the X server has no 32-bit visual\n");
        return 1;
    }
    Visual* visual = found[0].visual;
    XFree(found);
    const Window root = DefaultRootWindow(display);
    const int x = DisplayWidth(display, screen) / 2, y = DisplayHeight(display, screen) / 2;
    const unsigned long below = pixel_at(display, x + 8, y + 8);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.colormap = XCreateColormap(display, root, visual, AllocNone);
    attributes.border_pixel = 0;
    attributes.background_pixel = 0x80000000;  // premultiplied black at alpha 128
    const Window probe =
        XCreateWindow(display, root, x, y, 16, 16, 0, 32, InputOutput, visual,
                      CWOverrideRedirect | CWColormap | CWBorderPixel | CWBackPixel, &attributes);
    XMapWindow(display, probe);
    XSync(display, False);
    auto close_to = [](unsigned long pixel, unsigned long expected) {
        for (int shift : {0, 8, 16}) {
            if (std::abs(static_cast<int>((pixel >> shift) & 0xff) -
                         static_cast<int>((expected >> shift) & 0xff)) > 2) {
                return false;
            }
        }
        return true;
    };
    const unsigned long blended = ((((below >> 16) & 0xff) * 127 / 255) << 16) |
                                  ((((below >> 8) & 0xff) * 127 / 255) << 8) |
                                  ((below & 0xff) * 127 / 255);
    // Over a black background both look alike; the selection is all there is to go by.
    const bool blends = below == 0 || wait_until([&] {
                            return close_to(pixel_at(display, x + 8, y + 8), blended);
                        });
    XDestroyWindow(display, probe);
    XFreeColormap(display, attributes.colormap);
    XSync(display, False);
    if (!blends) {
        std::fprintf(stderr, "desktop_ready: the compositing manager does not blend windows\n");
        return 1;
    }
    // Gone from the screen as well, so the command starts on the bare desktop.
    wait_until([&] { return pixel_at(display, x + 8, y + 8) == below; });
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::map<std::string, int (*)(Display*, const char*)> parts{
        {"background",
         [](Display* display, const char* colour) { return set_background(display, colour); }},
        {"window-manager",
         [](Display* display, const char*) { return wait_for_window_manager(display); }},
        {"panel", [](Display* display, const char*) { return wait_for_panel(display); }},
        {"compositor", [](Display* display, const char*) { return wait_for_compositor(display); }},
    };
    const auto part = argc > 1 ? parts.find(argv[1]) : parts.end();
    if (part == parts.end() || argc != (part->first == "background" ? 3 : 2)) {
        std::fprintf(stderr,
                     "usage: desktop_ready background RRGGBB | window-manager | panel | "
                     "compositor\n");
        return 2;
    }
    Display* display = nullptr;
    wait_until([&] { return (display = XOpenDisplay(nullptr)) != nullptr; });
    if (display == nullptr) {
        std::fprintf(stderr, "desktop_ready: cannot open the display\n");
        return 1;
    }
    // Windows come and go while this looks at them.
    XSetErrorHandler(ignore_errors);
    const int status = part->second(display, argc > 2 ? argv[2] : nullptr);
    XCloseDisplay(display);
    return status;
}
