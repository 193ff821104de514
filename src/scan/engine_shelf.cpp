#include "scan/engine_shelf.h"

#include <chrono>

namespace scan {

std::optional<EngineShelf::Lease> EngineShelf::take(const std::function<bool()>& still_wanted) {
    std::unique_lock lock(mutex_);
    // The holder gives it back within one cycle; meanwhile this worker may be stopped or
    // replaced, which `still_wanted` tells (checked a few times a second).
    while (lent_) {
        if (!still_wanted()) {
            return std::nullopt;
        }
        returned_.wait_for(lock, std::chrono::milliseconds(100));
    }
    lent_ = true;
    if (engine_) {
        return Lease(*this, std::move(engine_));
    }
    lock.unlock();
    try {
        const std::string data_path =
            data_places_.empty() ? data_path_ : find_engine_data(data_places_);
        if (check_data_) {
            check_data_(data_path);
        }
        return Lease(*this, std::make_unique<Recogniser>(data_path));
    } catch (...) {
        const std::lock_guard relock(mutex_);
        lent_ = false;
        returned_.notify_all();
        throw;
    }
}

void EngineShelf::preload() {
    try {
        // Lent to no worker: it goes back to the shelf at once.
        take([] { return false; });
    } catch (const std::exception&) {
        // The first worker loads it again and reports why it cannot.
    }
}

void EngineShelf::give_back(std::unique_ptr<Recogniser> engine) {
    {
        const std::lock_guard lock(mutex_);
        engine_ = std::move(engine);
        lent_ = false;
    }
    returned_.notify_all();
}

}  // namespace scan
