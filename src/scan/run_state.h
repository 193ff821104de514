#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "scan/region.h"

namespace scan {

// Which Start began a worker: 1 for the first, 2 for the second, and so on; 0 is none.
using WorkerId = std::uint64_t;

// The state that the window, the scanning worker and the region overlay share. The UI
// thread writes it (the worker only counts clicks); the worker reads it once per cycle.
struct RunState {
    std::atomic<bool> running{false};
    std::atomic<WorkerId> current_worker{0};
    std::atomic<long long> click_count{0};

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
    mutable std::mutex region_mutex_;
    std::optional<Region> search_region_;
};

}  // namespace scan
