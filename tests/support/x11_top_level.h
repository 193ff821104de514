#pragma once

#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace testing_support {

// Kept free of Xlib's header, whose macros clash with Qt's and the test framework's.
using XWindow = unsigned long;

// Top-level windows as the window manager has them. Under a reparenting manager (openbox,
// most desktops) a program's window is not a child of the root: the root holds the
// manager's frame, and the program's window (the client, the one with ICCCM WM_STATE)
// sits inside it. Without a manager the client is the root's child itself. These find
// the client either way.

// The client window at or below `window` (breadth-first: the client is usually a direct
// child of the frame), or `window` itself when none below has WM_STATE, as with no
// manager or for an override-redirect window.
XWindow client_in(_XDisplay* display, XWindow window);

// The WM_CLASS of a window: instance name and class name (Qt: the executable's name and
// the application name), or nothing when it has none.
struct WindowClass {
    std::string name;
    std::string class_name;
};
std::optional<WindowClass> window_class(_XDisplay* display, XWindow window);

// Viewable client windows whose WM_CLASS instance name is `name`, top-most first.
std::vector<XWindow> clients_of(_XDisplay* display, const std::string& name);

// The viewable client window on top at a point of the screen, or 0 (the bare desktop).
// Asks the server which child of the root the point is in (as the pointer would land),
// then looks inside that frame for the client.
XWindow client_at(_XDisplay* display, int x, int y);

// The frame around a client window (EWMH _NET_FRAME_EXTENTS), in pixels; all zero when
// the manager draws none.
struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};
FrameExtents frame_extents(_XDisplay* display, XWindow client);

}  // namespace testing_support
