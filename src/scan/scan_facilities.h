#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "run_state.h"
#include "scan/pointer.h"
#include "scan/read_screen.h"
#include "scan/region.h"

namespace scan {

// What the worker reads from the control window once per cycle.
struct EntryTexts {
    std::string search_text;
    std::string interval;
    std::string threshold;
    // Where the control window is on the screen, frame included, in screen pixels;
    // empty while it is not shown.
    std::optional<Region> window_frame;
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
    // Queues the stopped state with an error status, applied only if `worker` is still the
    // current worker and scanning is still on when the UI thread gets to it.
    virtual void post_stopped_on_error(WorkerId worker) = 0;
};

// Recognises the screen, or the region of it, as it is now.
class ScreenReader {
  public:
    virtual ~ScreenReader() = default;
    virtual ScreenReading read_screen(const std::optional<Region>& region) = 0;
};

class Clock {
  public:
    virtual ~Clock() = default;
    // Waits at least `seconds`, a finite number greater than 0, however long.
    virtual void sleep_for(double seconds) = 0;
};

// Standard output and standard error, one whole line at a time, written at once.
class Console {
  public:
    virtual ~Console() = default;
    virtual void write_line(std::string_view line) = 0;
    virtual void write_error(std::string_view line) = 0;
};

// Everything the scan cycle reaches beyond its own values.
struct ScanFacilities {
    ScreenReader& screen;
    Pointer& pointer;
    Clock& clock;
    WindowLink& window;
    Console& console;
};

}  // namespace scan
