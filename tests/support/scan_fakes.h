#pragma once

// In-memory stand-ins for what the scan cycle reaches: a screen that gives prepared word
// tables, a clock that never really sleeps, and recorders for clicks, posts and lines.
// Every fake writes what happened to one shared event log, so tests can check the order.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/own_windows.h"
#include "platform/pointer.h"
#include "scan/find_text.h"

namespace testing_support {

class EventLog {
  public:
    void add(std::string event) {
        const std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    std::vector<std::string> events() const {
        const std::lock_guard lock(mutex_);
        return events_;
    }
    std::size_t count_prefix(const std::string& prefix) const {
        const std::lock_guard lock(mutex_);
        std::size_t n = 0;
        for (const auto& e : events_) {
            n += e.starts_with(prefix) ? 1 : 0;
        }
        return n;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

inline std::string describe(const std::optional<scan::Region>& region) {
    if (!region) {
        return "whole screen";
    }
    return std::to_string(region->x) + "," + std::to_string(region->y) + " " +
           std::to_string(region->width) + "x" + std::to_string(region->height);
}

class FakeScreen : public scan::ScreenReader {
  public:
    explicit FakeScreen(EventLog& log) : log_(log) {}
    scan::ScreenReading read_screen(const std::optional<scan::Region>& region) override {
        log_.add("read " + describe(region));
        if (during_read) {
            during_read();
        }
        if (fail_reading) {
            throw std::runtime_error("the engine is gone");
        }
        return reading;
    }

    scan::ScreenReading reading;
    std::function<void()> during_read;
    bool fail_reading = false;

  private:
    EventLog& log_;
};

class FakePointer : public platform::Pointer {
  public:
    explicit FakePointer(EventLog& log) : log_(log) {}
    void click_at(int x, int y) override {
        log_.add("click " + std::to_string(x) + " " + std::to_string(y));
        if (fail) {
            throw std::runtime_error("no XTEST");
        }
    }
    bool fail = false;

  private:
    EventLog& log_;
};

// The program's own window as a rectangle of the screen, or none.
class FakeOwnWindows : public platform::OwnWindows {
  public:
    bool shows_own_window_at(scan::ScreenPoint point) override {
        return window && point.x >= window->x && point.y >= window->y &&
               point.x - window->x < window->width && point.y - window->y < window->height;
    }
    std::optional<scan::Region> window;
};

class FakeClock : public scan::Clock {
  public:
    explicit FakeClock(EventLog& log) : log_(log) {}
    void sleep_for(double seconds) override {
        log_.add("sleep " + scan::format_one_decimal(seconds));
        slept.push_back(seconds);
        if (on_sleep) {
            on_sleep(seconds);
        }
    }
    std::vector<double> slept;
    std::function<void(double)> on_sleep;

  private:
    EventLog& log_;
};

class FakeWindow : public scan::WindowLink {
  public:
    explicit FakeWindow(EventLog& log) : log_(log) {}
    scan::EntryTexts read_entries() override {
        const std::lock_guard lock(mutex_);
        log_.add("entries");
        return entries;
    }
    void set_entries(scan::EntryTexts texts) {
        const std::lock_guard lock(mutex_);
        entries = std::move(texts);
    }
    void post_label(scan::Label label, std::string text) override {
        static const char* names[] = {"text", "confidence", "position", "count"};
        log_.add(std::string("post ") + names[static_cast<int>(label)] + ": " + text);
    }
    void post_stopped_on_error(scan::WorkerId worker, std::string reason) override {
        log_.add("post error state for worker " + std::to_string(worker));
        const std::lock_guard lock(mutex_);
        error_reason = std::move(reason);
    }
    scan::EntryTexts entries{"пропустить", "0.7", "60"};
    std::string error_reason;

  private:
    std::mutex mutex_;
    EventLog& log_;
};

class FakeConsole : public scan::Console {
  public:
    explicit FakeConsole(EventLog& log) : log_(log) {}
    void write_line(std::string_view line) override { log_.add("line " + std::string(line)); }
    void write_error(std::string_view line) override { log_.add("error " + std::string(line)); }

  private:
    EventLog& log_;
};

// A console that writes nowhere.
class SilentConsole : public scan::Console {
  public:
    void write_line(std::string_view) override {}
    void write_error(std::string_view) override {}
};

// All the fakes together, for a worker thread or a test.
struct FakeDesktop {
    // Set by start_fake_worker once its worker has left the scan cycle for good.
    std::atomic<bool> worker_ended{false};
    EventLog log;
    FakeScreen screen{log};
    FakePointer pointer{log};
    FakeOwnWindows own_windows;
    FakeClock clock{log};
    FakeWindow window{log};
    FakeConsole console{log};
    scan::ScanFacilities facilities() {
        return scan::ScanFacilities{screen, pointer, own_windows, clock, window, console};
    }
};

// A worker thread running the scan cycle against `desktop`, reaching the real window
// through `link`; everything it uses is shared, so it may outlive the caller's scope.
template <typename Desktop>
std::thread start_fake_worker(std::shared_ptr<scan::RunState> state, scan::WorkerId id,
                              std::shared_ptr<scan::WindowLink> link,
                              std::shared_ptr<Desktop> desktop) {
    return std::thread([state, id, link, desktop] {
        scan::find_text(
            *state, id,
            scan::ScanFacilities{desktop->screen, desktop->pointer, desktop->own_windows,
                                 desktop->clock, *link, desktop->console});
        desktop->worker_ended = true;
    });
}

}  // namespace testing_support
