#include "platform/portal/portal_desktop.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/own_window_pixels.h"
#include "platform/portal/monitor_streams.h"
#include "platform/portal/portal_sessions.h"
#include "platform/portal/screen_sharing.h"
#include "platform/portal/shared_screen.h"
#include "platform/screen_pixels.h"
#include "platform/window_pointer_positions.h"

namespace platform {
namespace {

// The monitors as the toolkit sees them, for as long as no session tells better: each
// screen's geometry is its place in the compositor's layout, its pixels that times its ratio.
std::vector<GridMonitor> toolkit_monitors() {
    std::vector<MonitorLayout> layouts;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect geometry = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        layouts.push_back({screen->name().toStdString(), geometry.x(), geometry.y(),
                           geometry.width(), geometry.height(),
                           static_cast<int>(std::lround(geometry.width() * ratio)),
                           static_cast<int>(std::lround(geometry.height() * ratio))});
    }
    return place_on_grid(layouts);
}

}  // namespace

PortalDesktop::PortalDesktop()
    : sharing_(std::make_shared<ScreenSharing>(QDBusConnection::sessionBus())),
      pixels_(std::make_shared<OwnWindowPixels>()),
      watcher_(std::make_unique<OwnWindowWatcher>(pixels_)),
      pointer_positions_(std::make_unique<WindowPointerPositions>()),
      sessions_(std::make_shared<PortalSessions>(sharing_, QCoreApplication::instance(), pixels_)) {
    // The program ends without running destructors (see main): the portal hears of the end
    // here, before the event loop returns.
    quitting_ = QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                                 [sharing = sharing_] { sharing->close(); });
}

PortalDesktop::~PortalDesktop() {
    QObject::disconnect(quitting_);
}

QImage PortalDesktop::freeze_screen() const {
    // The UI thread cannot wait for a session that it answers itself: only a session that
    // already shares the screen can give its picture.
    const std::shared_ptr<SharedScreen> screen = sharing_->current();
    QImage picture = screen ? screen->compose() : QImage();
    if (picture.isNull()) {
        throw std::runtime_error("the screen is read only while screen sharing is on");
    }
    return picture;
}

scan::Region PortalDesktop::monitor_area(const QScreen& monitor) const {
    const std::shared_ptr<SharedScreen> screen = sharing_->current();
    std::vector<GridMonitor> monitors = screen ? screen->monitors() : std::vector<GridMonitor>();
    if (monitors.empty()) {
        monitors = toolkit_monitors();
    }
    std::vector<QRect> all_screens;
    for (const QScreen* each : QGuiApplication::screens()) {
        all_screens.push_back(each->geometry());
    }
    if (const GridMonitor* found = monitor_of_screen(monitors, monitor.geometry(), all_screens)) {
        return found->area;
    }
    return to_screen_pixels(monitor.geometry(), &monitor);
}

scan::ScreenPoint PortalDesktop::event_point(const QMouseEvent& event,
                                             const QWidget& window) const {
    // A window covering the monitor gets positions within it, with their fractions: the
    // same share of the monitor's grid pixels, whatever units the toolkit counts them in.
    QPointF local = event.position();
    if (const QWindow* handle = window.windowHandle()) {
        local = pointer_positions_->take(handle, event.type(), event.timestamp()).value_or(local);
    }
    const scan::Region area = monitor_area(*window.screen());
    const int x =
        static_cast<int>(std::floor(local.x() * area.width / std::max(1, window.width())));
    const int y =
        static_cast<int>(std::floor(local.y() * area.height / std::max(1, window.height())));
    return scan::ScreenPoint{area.x + std::clamp(x, 0, std::max(0, area.width - 1)),
                             area.y + std::clamp(y, 0, std::max(0, area.height - 1))};
}

}  // namespace platform
