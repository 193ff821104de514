#include "platform/windows/windows_desktop.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <optional>

#include <windows.h>

#include "platform/screen_pixels.h"
#include "platform/toolkit_image.h"
#include "platform/windows/virtual_screen.h"
#include "platform/windows/windows_capture.h"
#include "platform/windows/windows_session.h"

namespace platform {
namespace {

// The monitor that Windows calls by the toolkit's name for it ("\\.\DISPLAY1"), in
// physical pixels.
std::optional<RECT> monitor_rect(const QString& name) {
    struct Search {
        std::wstring name;
        std::optional<RECT> found;
    } search{name.toStdWString(), std::nullopt};
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
            auto* wanted = reinterpret_cast<Search*>(data);
            MONITORINFOEXW info{};
            info.cbSize = sizeof(info);
            if (GetMonitorInfoW(monitor, &info) != 0 && wanted->name == info.szDevice) {
                wanted->found = info.rcMonitor;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

WindowsDesktop::WindowsDesktop()
    : sessions_(std::make_shared<WindowsSessions>()),
      pointer_events_(std::make_unique<WindowsPointerEvents>()) {
    QCoreApplication::instance()->installNativeEventFilter(pointer_events_.get());
}

WindowsDesktop::~WindowsDesktop() {
    // The application object may be gone already (a desktop kept to the end of the process).
    if (auto* application = QCoreApplication::instance()) {
        application->removeNativeEventFilter(pointer_events_.get());
    }
}

QImage WindowsDesktop::freeze_screen() const {
    WindowsCapture capture;
    return to_toolkit_image(capture.capture_screen().get());
}

scan::Region WindowsDesktop::monitor_area(const QScreen& monitor) const {
    const VirtualScreen screen = virtual_screen();
    if (const auto rect = monitor_rect(monitor.name())) {
        const scan::ScreenPoint origin = screen.to_grid({rect->left, rect->top});
        return scan::Region{origin.x, origin.y, rect->right - rect->left, rect->bottom - rect->top};
    }
    // The toolkit keeps each monitor's corner in physical pixels and scales the rest.
    scan::Region area = to_screen_pixels(monitor.geometry(), &monitor);
    area.x -= screen.x;
    area.y -= screen.y;
    return area;
}

scan::ScreenPoint WindowsDesktop::event_point(const QMouseEvent& event,
                                              const QWidget& window) const {
    const VirtualScreen screen = virtual_screen();
    // The toolkit's position, in logical pixels rounded to whole ones, is within a logical
    // pixel of the message's.
    const QPoint toolkit_point = to_screen_pixels(event.globalPosition(), window.screen());
    const int tolerance = static_cast<int>(std::ceil(window.devicePixelRatioF()));
    // A second press soon after the first reaches the window as a double click alone.
    const QEvent::Type type =
        event.type() == QEvent::MouseButtonDblClick ? QEvent::MouseButtonPress : event.type();
    if (const auto seen = pointer_events_->take(
            type, event.timestamp(), {toolkit_point.x(), toolkit_point.y()}, tolerance)) {
        return screen.to_grid(*seen);
    }
    return screen.to_grid({toolkit_point.x(), toolkit_point.y()});
}

}  // namespace platform
