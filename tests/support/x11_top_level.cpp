/*
 * Finds programs' windows in the X server's window tree and reads the properties that describe
 * them. Searches start at the root's children, and client_in goes down from there to the client,
 * so callers need not know whether a frame lies between. What Xlib allocates is copied into C++
 * values and freed before each function returns. No window state is kept between calls.
 */
#include "x11_top_level.h"

#include <deque>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace testing_support {
namespace {

std::vector<Window> children_of(Display* display, Window window) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> found;
    // A failed query leaves the list empty, just like a window without children, for which Xlib
    // gives a null pointer and a count of 0.
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0) {
        found.assign(children, children + count);  // bottom-most first
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

bool has_property(Display* display, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A length of 0 asks for the property's type without its data. The call succeeds for a missing
    // property too and reports the type None, so both tests are needed.
    const bool found = XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType,
                                          &type, &format, &count, &after, &data) == Success &&
                       type != None;
    if (data != nullptr) {
        XFree(data);
    }
    return found;
}

// IsViewable means that the window and all its ancestors are mapped; a mapped window inside an
// unmapped one does not pass.
bool viewable(Display* display, Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

}  // namespace

Window client_in(Display* display, Window window) {
    const Atom wm_state = XInternAtom(display, "WM_STATE", False);
    std::deque<Window> queue{window};
    while (!queue.empty()) {
        const Window next = queue.front();
        queue.pop_front();
        if (has_property(display, next, wm_state)) {
            return next;
        }
        // Children join at the back, so a whole level is checked before the next: for a frame with
        // children A and B the order is frame, A, B, then A's children.
        for (const Window child : children_of(display, next)) {
            queue.push_back(child);
        }
    }
    // No manager, or a window it does not manage (override-redirect): the window itself.
    return window;
}

std::optional<WindowClass> window_class(Display* display, Window window) {
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) == 0) {
        return std::nullopt;
    }
    // Either string may be null, which becomes an empty one. The copies must be made before the
    // strings are freed below.
    WindowClass found{hint.res_name != nullptr ? hint.res_name : "",
                      hint.res_class != nullptr ? hint.res_class : ""};
    XFree(hint.res_name);
    XFree(hint.res_class);
    return found;
}

std::vector<Window> clients_of(Display* display, const std::string& name) {
    std::vector<Window> found;
    const std::vector<Window> tops = children_of(display, DefaultRootWindow(display));
    // The server lists children bottom-most first, so walking backwards gives the top-most first:
    // A, B, C is visited as C, B, A.
    for (auto top = tops.rbegin(); top != tops.rend(); ++top) {
        if (!viewable(display, *top)) {
            continue;
        }
        const Window client = client_in(display, *top);
        const auto id = client != 0 ? window_class(display, client) : std::nullopt;
        if (id && id->name == name) {
            found.push_back(client);
        }
    }
    return found;
}

Window client_at(Display* display, int x, int y) {
    // Source and destination are both the root, so the translated point is x and y again; the call
    // is made for the child it reports.
    const Window root = DefaultRootWindow(display);
    int inner_x = 0, inner_y = 0;
    Window top = 0;
    // The server picks the root's child that holds the point in its input area, the way it
    // picks the window for a click.
    if (XTranslateCoordinates(display, root, root, x, y, &inner_x, &inner_y, &top) == 0 ||
        top == 0) {
        return 0;
    }
    return client_in(display, top);
}

FrameExtents frame_extents(Display* display, Window client) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Stays all zero unless the property has exactly four 32-bit items.
    FrameExtents extents;
    if (XGetWindowProperty(display, client, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4,
                           False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        format == 32 && count == 4) {
        // Xlib hands out such items as an array of long, even where long has 64 bits, so reading
        // them as int would mix up the values. Their order is left, right, top, bottom: 1, 1, 24,
        // 1 means a 24 pixel title bar.
        const auto* values = reinterpret_cast<const long*>(data);  // Xlib's 32-bit items
        extents = FrameExtents{static_cast<int>(values[0]), static_cast<int>(values[1]),
                               static_cast<int>(values[2]), static_cast<int>(values[3])};
    }
    if (data != nullptr) {
        XFree(data);
    }
    return extents;
}

}  // namespace testing_support
