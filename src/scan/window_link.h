#pragma once

#include <optional>
#include <string>

#include "scan/run_state.h"

namespace scan {

// What the worker reads from the control window once per cycle.
struct EntryTexts {
    std::string search_text;
    std::string interval;
    std::string threshold;
};

// The labels the worker changes.
enum class Label { text, confidence, position, count };

// The control window as the worker sees it. Implementations are called on the worker
// thread and hand every change to the UI thread; they never wait for it.
class WindowLink {
  public:
    virtual ~WindowLink() = default;
    // What the entries hold at this moment (a thread-safe read).
    virtual EntryTexts read_entries() = 0;
    // Queues a new text for a label; posts are applied in the order made.
    virtual void post_label(Label label, std::string text) = 0;
    // Queues the stopped state with an error status and its reason, applied only if
    // `worker` is still the current worker and scanning is still on when the UI thread
    // gets to it.
    virtual void post_stopped_on_error(WorkerId worker, std::string reason) = 0;
};

}  // namespace scan
