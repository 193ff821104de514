#pragma once

#include <QImage>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/portal/monitor_streams.h"
#include "scan/failure.h"

namespace platform {

// Whether the worker that waits still wants what it waits for (false once it is stopped).
using StillWanted = std::function<bool()>;

// How long one piece of a worker's wait lasts: a stopped worker notices within this.
inline constexpr std::chrono::milliseconds wait_piece{50};

// Waits for `result` in pieces while `still_wanted`, for at most `limit` when given.
// Returns false when no longer wanted; throws `late` when the limit passes, and whatever the
// result holds.
bool wait_for_result(std::future<void>& result, const StillWanted& still_wanted,
                     std::optional<std::chrono::milliseconds> limit, const scan::Failure& late);

// The program's screen sharing session as the scanning workers see it: whether it is
// sharing yet, the monitors and their latest pictures, and the way to click. Begun and ended
// on the UI thread, frames written on PipeWire's thread, read by workers: thread-safe.
class SharedScreen {
  public:
    // Sends a click to the portal session, from any thread; the future holds its outcome.
    using ClickSender = std::function<std::future<void>(const StreamTarget& target)>;

    explicit SharedScreen(ClickSender send_click);

    // UI thread: the portal started the session with these streams; `screens` are the
    // toolkit's, for a portal that does not say where the monitors are.
    void begin_streams(std::vector<StreamPlace> places,
                       const std::vector<ToolkitScreen>& screens = {});
    // PipeWire's thread: the latest picture of stream `index` (Format_RGB32). The session is
    // sharing once every stream has sent one.
    void set_frame(std::size_t index, QImage frame);
    // Any thread: the session is over, for `reason`, in a user's words. The first reason
    // stands.
    void end(const scan::Failure& reason);

    bool sharing() const;
    bool ended() const;
    // Why the session ended; empty while it has not.
    std::optional<scan::Failure> end_reason() const;

    // Waits until the session shares the screen, in pieces, while `still_wanted`. False when
    // no longer wanted; throws the reason (a scan::Failure) once the session has ended.
    bool wait_until_sharing(const StillWanted& still_wanted) const;

    // While sharing; each throws the reason (a scan::Failure) once the session ended.
    scan::Region screen_area() const;
    scan::Image capture_area(const scan::Region& area) const;
    StreamTarget target_of(scan::ScreenPoint point) const;
    std::future<void> click(const StreamTarget& target) const { return send_click_(target); }

    // The monitors on the grid; empty until sharing.
    std::vector<GridMonitor> monitors() const;
    // The whole grid's picture; null until sharing.
    QImage compose() const;

  private:
    void throw_if_ended() const;  // with mutex_ held

    const ClickSender send_click_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::optional<MonitorStreams> streams_;
    bool sharing_ = false;
    std::optional<scan::Failure> ended_;
};

}  // namespace platform
