/*
 * Recognises an Xwayland server and replaces a useless whole-screen capture with an exception that
 * gives the reason. XwaylandCheckedCapture forwards each request to the wrapped capture and asks
 * is_xwayland only after a whole-screen request has thrown or come back black. Captures of a
 * smaller area pass through unjudged, since a part of the screen may well be black.
 */
#include "platform/x11/x11_xwayland.h"

#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "scan/failure.h"

namespace platform {
namespace {

// Xwayland names its input devices "xwayland-pointer:N", "xwayland-keyboard:N" and so on.
bool has_xwayland_devices() {
    // xcb_connect returns an object even on failure, so the error path has to disconnect as well.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return false;
    }
    bool found = false;
    const xcb_input_xi_query_device_cookie_t cookie =
        xcb_input_xi_query_device(connection, XCB_INPUT_DEVICE_ALL);
    // A failed request gives a null reply, which leaves found false. The names read below point
    // into the reply, so they are valid only inside this block.
    if (const std::unique_ptr<xcb_input_xi_query_device_reply_t, decltype(&std::free)> reply{
            xcb_input_xi_query_device_reply(connection, cookie, nullptr), &std::free}) {
        for (auto it = xcb_input_xi_query_device_infos_iterator(reply.get()); it.rem > 0 && !found;
             xcb_input_xi_device_info_next(&it)) {
            const std::string_view name(xcb_input_xi_device_info_name(it.data),
                                        xcb_input_xi_device_info_name_length(it.data));
            found = name.starts_with("xwayland-");
        }
    }
    xcb_disconnect(connection);
    return found;
}

}  // namespace

bool is_xwayland(Display* display) {
    int opcode = 0, event = 0, error = 0;
    // The extension query uses the connection already open; the device search, which opens
    // another, runs only when that query finds nothing.
    return XQueryExtension(display, "XWAYLAND", &opcode, &event, &error) != 0 ||
           has_xwayland_devices();
}

bool all_black(const Pix* image) {
    const int width = static_cast<int>(pixGetWidth(image));
    const int height = static_cast<int>(pixGetHeight(image));
    const int wpl = pixGetWpl(image);
    const l_uint32* data = pixGetData(const_cast<Pix*>(image));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Indexing by x takes one 32-bit word per pixel, so the image must be 32 bits deep.
            // Rows are wpl words apart, and the widening keeps y * wpl from overflowing an int.
            if (scan::argb_of(data[static_cast<std::ptrdiff_t>(y) * wpl + x]) != 0xff000000u) {
                return false;
            }
        }
    }
    return true;
}

XwaylandCheckedCapture::XwaylandCheckedCapture(ScreenCapture& capture, Display* display)
    : capture_(capture), display_(display) {}

scan::Image XwaylandCheckedCapture::capture_area(const scan::Region& area) {
    const auto xwayland_reason = [] {
        return scan::Failure(
            "the X server is Xwayland, which shows X11 programs none of the screen; run "
            "Glimmertap as a Wayland program (unset DISPLAY, or set WAYLAND_DISPLAY)",
            "X-сервер — это Xwayland, а он не показывает программам X11 экран; запустите "
            "Glimmertap как программу Wayland (уберите DISPLAY или задайте WAYLAND_DISPLAY)");
    };
    const bool whole_screen = area == capture_.screen_area();
    scan::Image image;
    try {
        image = capture_.capture_area(area);
    } catch (const std::runtime_error&) {
        // Rootless Xwayland refuses to read its root window at all.
        if (whole_screen && is_xwayland(display_)) {
            throw xwayland_reason();
        }
        // Rethrows the original exception, type and message intact.
        throw;
    }
    // The server is asked last, so an ordinary screen costs only the pixels up to the first one
    // that is not black. A black screen on another X server is returned as a valid image.
    if (whole_screen && all_black(image.get()) && is_xwayland(display_)) {
        throw xwayland_reason();
    }
    return image;
}

}  // namespace platform
