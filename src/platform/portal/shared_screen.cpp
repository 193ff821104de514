/*
 * Holds one session's state under a mutex and moves it one way: the streams are set, each gets a
 * frame, sharing_ turns true, and ended_ may follow at any point. The last two changes wake
 * wait_until_sharing through changed_. Readers then throw the end reason or return an empty value,
 * and the pixel work runs on a copy of the streams, so new frames need not wait for it.
 */
#include "platform/portal/shared_screen.h"

#include <stdexcept>

namespace platform {

bool wait_for_result(std::future<void>& result, const StillWanted& still_wanted,
                     std::optional<std::chrono::milliseconds> limit, const scan::Failure& late) {
    const auto deadline = std::chrono::steady_clock::now() + limit.value_or(wait_piece);
    // Readiness is tested before still_wanted and the deadline, so a result that has arrived wins
    // over both. The deadline is looked at once per 50 ms piece: a 10 s limit may run over by
    // about one piece.
    while (result.wait_for(wait_piece) != std::future_status::ready) {
        if (!still_wanted()) {
            return false;
        }
        if (limit && std::chrono::steady_clock::now() >= deadline) {
            throw late;
        }
    }
    result.get();
    return true;
}

SharedScreen::SharedScreen(ClickSender send_click) : send_click_(std::move(send_click)) {}

void SharedScreen::begin_streams(std::vector<StreamPlace> places,
                                 const std::vector<ToolkitScreen>& screens) {
    const std::lock_guard lock(mutex_);
    streams_.emplace(std::move(places), screens);
}

void SharedScreen::set_frame(std::size_t index, QImage frame) {
    QImage previous;  // freed outside the lock
    {
        const std::lock_guard lock(mutex_);
        if (!streams_ || index >= streams_->size()) {
            return;
        }
        previous = streams_->set_frame(index, std::move(frame));
        // Only the frame that completes the set goes on to wake the waiters: with two streams, ten
        // frames from the first change nothing until the second sends one.
        if (sharing_ || !streams_->every_stream_has_a_frame()) {
            return;
        }
        sharing_ = true;
    }
    changed_.notify_all();
}

void SharedScreen::end(const scan::Failure& reason) {
    {
        const std::lock_guard lock(mutex_);
        if (ended_) {
            return;
        }
        ended_ = reason;
    }
    changed_.notify_all();
}

bool SharedScreen::sharing() const {
    const std::lock_guard lock(mutex_);
    return sharing_ && !ended_;
}

bool SharedScreen::ended() const {
    const std::lock_guard lock(mutex_);
    return ended_.has_value();
}

std::optional<scan::Failure> SharedScreen::end_reason() const {
    const std::lock_guard lock(mutex_);
    return ended_;
}

bool SharedScreen::wait_until_sharing(const StillWanted& still_wanted) const {
    std::unique_lock lock(mutex_);
    while (!changed_.wait_for(lock, wait_piece, [this] { return sharing_ || ended_; })) {
        // The lock is let go while the caller's function runs, so it holds up neither frames nor
        // end(), and may itself call this class.
        lock.unlock();
        const bool wanted = still_wanted();
        lock.lock();
        if (!wanted) {
            return false;
        }
    }
    throw_if_ended();
    return true;
}

void SharedScreen::throw_if_ended() const {
    // Tested first because sharing_ stays true after the end. Passing both tests also means
    // streams_ is set, since set_frame needs it before sharing_ can turn true, so callers may
    // dereference it.
    if (ended_) {
        throw *ended_;
    }
    if (!sharing_) {
        throw std::logic_error("the screen sharing session has not started yet");
    }
}

scan::Region SharedScreen::screen_area() const {
    const std::lock_guard lock(mutex_);
    throw_if_ended();
    return streams_->screen_area();
}

scan::Image SharedScreen::capture_area(const scan::Region& area) const {
    // The pixels are copied outside the lock, from the frames as they are now: PipeWire's
    // thread replaces a frame meanwhile, it never writes into one.
    std::optional<MonitorStreams> now;
    {
        const std::lock_guard lock(mutex_);
        throw_if_ended();
        now = streams_;
    }
    return now->capture_area(area);
}

StreamTarget SharedScreen::target_of(scan::ScreenPoint point) const {
    const std::lock_guard lock(mutex_);
    throw_if_ended();
    const std::optional<StreamTarget> target = streams_->target_of(point);
    if (!target) {
        const std::string at = std::to_string(point.x) + "," + std::to_string(point.y);
        throw scan::Failure("no shared monitor shows the point " + at,
                            "ни один из показанных мониторов не содержит точку " + at);
    }
    return *target;
}

std::vector<GridMonitor> SharedScreen::monitors() const {
    const std::lock_guard lock(mutex_);
    // An ended session gives an empty grid here, where screen_area and target_of throw.
    return sharing_ && !ended_ ? streams_->grid() : std::vector<GridMonitor>();
}

QImage SharedScreen::compose() const {
    std::optional<MonitorStreams> now;
    {
        const std::lock_guard lock(mutex_);
        if (!sharing_ || ended_) {
            return QImage();
        }
        now = streams_;
    }
    return now->compose();
}

}  // namespace platform
