#include "platform/windows/windows_pointer_events.h"

#include <algorithm>
#include <cstdlib>

#include <windows.h>
#include <windowsx.h>

namespace platform {
namespace {

// Enough for every event between two turns of the event loop.
constexpr std::size_t kept_events = 256;

std::optional<QEvent::Type> event_type(UINT message) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:  // a second press soon after the first, near it
            return QEvent::MouseButtonPress;
        case WM_LBUTTONUP:
            return QEvent::MouseButtonRelease;
        case WM_MOUSEMOVE:
            return QEvent::MouseMove;
        default:
            return std::nullopt;
    }
}

}  // namespace

bool WindowsPointerEvents::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "windows_generic_MSG") {
        return false;
    }
    const auto* msg = static_cast<const MSG*>(message);
    const auto kind = event_type(msg->message);
    if (!kind) {
        return false;
    }
    // The message's position is within the window's client area, in physical pixels.
    POINT at{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
    if (ClientToScreen(msg->hwnd, &at) == 0) {
        return false;
    }
    if (seen_.size() == kept_events) {
        seen_.pop_front();
    }
    seen_.push_back({*kind, msg->time, {at.x, at.y}});
    return false;  // the toolkit handles every message as usual
}

std::optional<scan::ScreenPoint> WindowsPointerEvents::take(QEvent::Type type, unsigned long time,
                                                            scan::ScreenPoint toolkit_point,
                                                            int tolerance) {
    auto found = std::find_if(seen_.begin(), seen_.end(), [&](const Seen& seen) {
        return seen.type == type && seen.time == time;
    });
    if (found == seen_.end()) {
        found = std::find_if(seen_.begin(), seen_.end(), [&](const Seen& seen) {
            return seen.type == type && std::abs(seen.at.x - toolkit_point.x) <= tolerance &&
                   std::abs(seen.at.y - toolkit_point.y) <= tolerance;
        });
    }
    if (found == seen_.end()) {
        return std::nullopt;
    }
    const scan::ScreenPoint at = found->at;
    seen_.erase(seen_.begin(), found + 1);
    return at;
}

}  // namespace platform
