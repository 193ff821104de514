/*
 * Gives each worker a DesktopSession that captures, clicks and finds the program's own windows
 * through one SharedScreen. open_session_for queues a call to the UI thread, where ScreenSharing
 * finds or begins the session, then waits twice: for the SharedScreen itself, and for that screen
 * to be sharing. The capture, the pointer and the density lookup hold the SharedScreen by
 * shared_ptr, so it lives as long as they do.
 */
#include "platform/portal/portal_sessions.h"

#include <future>
#include <optional>

#include "platform/own_window_pixels.h"
#include "platform/portal/screen_sharing.h"
#include "platform/portal/shared_screen.h"
#include "scan/failure.h"

namespace platform {
namespace {

// The shared screen's pictures: one grid for every monitor.
class PortalCapture : public ScreenCapture {
  public:
    explicit PortalCapture(std::shared_ptr<const SharedScreen> screen)
        : screen_(std::move(screen)) {}

    scan::Region screen_area() override { return screen_->screen_area(); }
    scan::Image capture_area(const scan::Region& area) override {
        return screen_->capture_area(area);
    }

  private:
    std::shared_ptr<const SharedScreen> screen_;
};

// Clicks through the portal session, on the monitor's stream that shows the point.
class PortalPointer : public Pointer {
  public:
    PortalPointer(std::shared_ptr<const SharedScreen> screen, StillWanted still_wanted)
        : screen_(std::move(screen)), still_wanted_(std::move(still_wanted)) {}

    // The target is looked up first, so a point on no shared monitor throws before anything is
    // sent. A failed click comes out of wait_for_result as the exception its future holds. A
    // worker stopped during the wait returns normally, though its click has already been handed
    // over.
    void click_at(int x, int y) override {
        std::future<void> clicked = screen_->click(screen_->target_of({x, y}));
        const std::string limit = std::to_string(PortalSessions::click_limit.count());
        wait_for_result(
            clicked, still_wanted_,
            std::chrono::duration_cast<std::chrono::milliseconds>(PortalSessions::click_limit),
            scan::Failure("the desktop portal did not take a click within " + limit + " s",
                          "портал рабочего стола не принял нажатие за " + limit + " с"));
    }

  private:
    std::shared_ptr<const SharedScreen> screen_;
    StillWanted still_wanted_;
};

// Screen pixels per logical unit on the shared monitor that shows a point.
DensityAt density_at(const std::shared_ptr<const SharedScreen>& screen) {
    // The grid is read anew at each call, so the answer follows the monitors of that moment. A
    // point for which to_layout finds no monitor counts as 1.0.
    return [screen](scan::ScreenPoint point) {
        const std::vector<GridMonitor> monitors = screen->monitors();
        const std::optional<LayoutPoint> at = to_layout(monitors, point);
        return at ? at->monitor->density() : 1.0;
    };
}

class WorkerSession : public DesktopSession {
  public:
    WorkerSession(const std::shared_ptr<const SharedScreen>& screen, StillWanted still_wanted,
                  std::shared_ptr<const OwnWindowPixels> pixels)
        : capture_(screen),
          pointer_(screen, std::move(still_wanted)),
          own_windows_(capture_, density_at(screen), std::move(pixels)) {}

    ScreenCapture& capture() override { return capture_; }
    Pointer& pointer() override { return pointer_; }
    OwnWindows& own_windows() override { return own_windows_; }

  private:
    // own_windows_ is constructed from capture_, and members are built in declaration order, so
    // capture_ has to stay above it.
    PortalCapture capture_;
    PortalPointer pointer_;
    PixelOwnWindows own_windows_;
};

}  // namespace

PortalSessions::PortalSessions(std::weak_ptr<ScreenSharing> sharing, QObject* ui,
                               std::shared_ptr<const OwnWindowPixels> pixels)
    : sharing_(std::move(sharing)), ui_(ui), pixels_(std::move(pixels)) {}

std::unique_ptr<DesktopSession> PortalSessions::open_session() const {
    return open_session_for([] { return true; });
}

std::unique_ptr<DesktopSession> PortalSessions::open_session_for(
    const std::function<bool()>& still_wanted) const {
    // The session lives on the UI thread: asked for there, then waited for here.
    auto found = std::make_shared<std::promise<void>>();
    std::future<void> ready = found->get_future();
    // Promise and slot are shared with the queued call, which is not withdrawn when the worker
    // stops waiting: it may run after this function has returned, and still needs somewhere to
    // write.
    auto screen = std::make_shared<std::shared_ptr<SharedScreen>>();
    QMetaObject::invokeMethod(
        ui_,
        [sharing = sharing_, found, screen] {
            if (const std::shared_ptr<ScreenSharing> live = sharing.lock()) {
                *screen = live->session();
                // Comes after the write to *screen, which the worker reads only once the future is
                // ready.
                found->set_value();
            } else {
                found->set_exception(std::make_exception_ptr(
                    scan::Failure("the program is closing", "программа закрывается")));
            }
        },
        Qt::QueuedConnection);
    // No limit is given, so the empty Failure is never thrown; the closing reason stored above is
    // rethrown here.
    if (!wait_for_result(ready, still_wanted, std::nullopt, scan::Failure({}, {}))) {
        return nullptr;
    }
    if (!(*screen)->wait_until_sharing(still_wanted)) {
        return nullptr;
    }
    return std::make_unique<WorkerSession>(*screen, still_wanted, pixels_);
}

}  // namespace platform
