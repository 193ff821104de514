#pragma once

#include <mutex>

#include "scan/window_link.h"

// A copy of the setting entries' texts, kept up to date by the UI thread on every edit,
// and read by workers at any time.
class EntryMirror {
  public:
    scan::EntryTexts read() const {
        const std::lock_guard lock(mutex_);
        return texts_;
    }
    void set_search_text(std::string text) {
        const std::lock_guard lock(mutex_);
        texts_.search_text = std::move(text);
    }
    void set_interval(std::string text) {
        const std::lock_guard lock(mutex_);
        texts_.interval = std::move(text);
    }
    void set_threshold(std::string text) {
        const std::lock_guard lock(mutex_);
        texts_.threshold = std::move(text);
    }

  private:
    mutable std::mutex mutex_;
    scan::EntryTexts texts_;
};
