#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "scan/region.h"

namespace scan {

// Which Start began a worker: 1 for the first, 2 for the second, and so on; 0 is none.
using WorkerId = std::uint64_t;

// The state that the window, the scanning worker and the region overlay share. The UI
// thread writes it (the worker only counts clicks); the worker reads it once per cycle, and
// its waits end early once it may no longer scan (nothing it could still do would show).
struct RunState {
    std::atomic<bool> running{false};
    std::atomic<WorkerId> current_worker{0};
    std::atomic<long long> click_count{0};

    // Whether worker `me` may go on scanning: scanning is on and no later Start replaced it.
    bool is_current(WorkerId me) const { return running.load() && current_worker.load() == me; }

    // Call after changing `running` or `current_worker`: wakes the workers that wait, so
    // that one that can never click again ends at once instead of after its wait.
    void notify_change() {
        { const std::lock_guard lock(wake_mutex_); }
        wake_.notify_all();
    }
    // Waits `duration`, or less once `me` is no longer current; returns whether it still is.
    bool wait_while_current(WorkerId me, std::chrono::nanoseconds duration) const {
        std::unique_lock lock(wake_mutex_);
        return !wake_.wait_for(lock, duration, [&] { return !is_current(me); });
    }

    // The search region, read and replaced whole, so that no reader sees a mix of two.
    std::optional<Region> search_region() const {
        const std::lock_guard lock(region_mutex_);
        return search_region_;
    }
    void set_search_region(const std::optional<Region>& region) {
        const std::lock_guard lock(region_mutex_);
        search_region_ = region;
    }

  private:
    mutable std::mutex wake_mutex_;
    mutable std::condition_variable wake_;
    mutable std::mutex region_mutex_;
    std::optional<Region> search_region_;
};

}  // namespace scan
