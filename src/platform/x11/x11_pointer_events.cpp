/*
 * Remembers where and when pointer presses, releases and motions happened, so that a handler can
 * look one up by type and time. The filter decodes core and X Input events and passes them to add,
 * which appends to a bounded queue; take searches it from the oldest entry. The filter only
 * observes: it returns false on every path.
 */
#include "platform/x11/x11_pointer_events.h"

#include <algorithm>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace platform {
namespace {

// Enough for every event between two turns of the event loop.
constexpr std::size_t kept_events = 256;

int whole_pixels(xcb_input_fp1616_t value) {
    // The value is 16.16 fixed point: 0x000A8000 is 10.5 and gives 10, while -0.5 gives -1, where
    // a cast from floating point would give 0.
    return static_cast<int>(value >> 16);  // the integer part, rounding down as the server does
}

}  // namespace

X11PointerEvents::X11PointerEvents(int xinput_opcode) : xinput_opcode_(xinput_opcode) {}

bool X11PointerEvents::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client through SendEvent; without the mask such
    // an event would match no case.
    switch (event->response_type & 0x7f) {
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE: {
            const auto* button = reinterpret_cast<const xcb_button_press_event_t*>(event);
            add((event->response_type & 0x7f) == XCB_BUTTON_PRESS ? QEvent::MouseButtonPress
                                                                  : QEvent::MouseButtonRelease,
                button->time, {button->root_x, button->root_y});
            break;
        }
        case XCB_MOTION_NOTIFY: {
            const auto* motion = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
            add(QEvent::MouseMove, motion->time, {motion->root_x, motion->root_y});
            break;
        }
        case XCB_GE_GENERIC: {
            const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
            // Extensions share this one response type and number their events separately, so
            // event_type means something only once the opcode matches.
            if (xinput_opcode_ == 0 || generic->extension != xinput_opcode_) {
                break;
            }
            // The filter sees the event as the connection library laid it out, before the
            // toolkit moves it back to the wire's layout.
            const auto* device = reinterpret_cast<const xcb_input_button_press_event_t*>(event);
            const scan::ScreenPoint at{whole_pixels(device->root_x), whole_pixels(device->root_y)};
            if (generic->event_type == XCB_INPUT_BUTTON_PRESS) {
                add(QEvent::MouseButtonPress, device->time, at);
            } else if (generic->event_type == XCB_INPUT_BUTTON_RELEASE) {
                add(QEvent::MouseButtonRelease, device->time, at);
            } else if (generic->event_type == XCB_INPUT_MOTION) {
                add(QEvent::MouseMove, device->time, at);
            }
            break;
        }
        default:
            break;
    }
    return false;  // the toolkit handles every event as usual
}

void X11PointerEvents::add(QEvent::Type type, unsigned long time, scan::ScreenPoint at) {
    // Events that no handler asks for stay until a later take passes them, hence the cap: the
    // 257th pushes out the oldest.
    if (seen_.size() == kept_events) {
        seen_.pop_front();
    }
    seen_.push_back({type, time, at});
}

std::optional<scan::ScreenPoint> X11PointerEvents::take(QEvent::Type type, unsigned long time) {
    const auto found = std::find_if(seen_.begin(), seen_.end(), [&](const Seen& seen) {
        return seen.type == type && seen.time == time;
    });
    if (found == seen_.end()) {
        return std::nullopt;
    }
    const scan::ScreenPoint at = found->at;
    // The match goes together with all before it. With a move at 100, a press at 105 and a move at
    // 110, taking the press leaves only the last move. A failed search removes nothing.
    seen_.erase(seen_.begin(), found + 1);
    return at;
}

}  // namespace platform
