#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "scan/console.h"
#include "scan/region.h"
#include "scan/run_state.h"
#include "scan/window_link.h"

namespace platform {
class Desktop;
}

// Where the run is: stopped (also at start), scanning, or stopped by a failure.
enum class RunStatus { stopped, scanning, failed };

// What the control window shows of the run, as the controller tells it.
class RunView {
  public:
    virtual ~RunView() = default;
    // The status label and its colour, and which of Start and Stop can be pressed. `reason`:
    // why scanning failed, shown on the status label's tooltip.
    virtual void show_status(RunStatus status, const std::string& reason) = 0;
    // A new text for one of the labels that report the scan.
    virtual void show_label(scan::Label label, const std::string& text) = 0;
    // The search region, or the whole screen.
    virtual void show_region(const std::optional<scan::Region>& region) = 0;
};

// The run: the state shared with the workers, which Start began which worker, and the
// commands behind the window's buttons with their transitions between stopped, scanning
// and failed. It tells a RunView what to show and knows no widget. UI thread; no command
// waits for a worker.
class ScanController {
  public:
    // Starts a worker thread that runs the scan cycle as worker `id`, reaching the window
    // through `link`. Must return at once.
    using WorkerLauncher =
        std::function<void(scan::WorkerId id, std::shared_ptr<scan::WindowLink> link)>;

    // `view` and `link` reach the same window; `view` must outlive the controller.
    ScanController(std::shared_ptr<scan::RunState> state, std::shared_ptr<scan::Console> console,
                   std::shared_ptr<platform::Desktop> desktop, WorkerLauncher launch_worker,
                   RunView& view, std::shared_ptr<scan::WindowLink> link);

    // Starts scanning with a new worker, unless scanning is on already.
    void start_program();
    // Stops scanning: the worker ends at once, or after the reading under way.
    void stop_program();
    // Sets the click counter to 0.
    void reset_counter();
    // Scans the whole screen again from the next cycle.
    void reset_region();
    // Stops scanning for good: the window is closing.
    void close_program();
    // The region the user selected; from the next cycle on, only it is read.
    void set_region(const scan::Region& region);
    // A worker's report that it ended on an error, with the reason: the failed state, if
    // `worker` is still the current worker and scanning is still on.
    void worker_failed(scan::WorkerId worker, const std::string& reason);

    bool running() const { return state_->running; }
    scan::RunState& state() { return *state_; }
    scan::Console& console() { return *console_; }
    platform::Desktop& desktop() { return *desktop_; }

  private:
    void stop(RunStatus status, const std::string& reason);

    std::shared_ptr<scan::RunState> state_;
    std::shared_ptr<scan::Console> console_;
    std::shared_ptr<platform::Desktop> desktop_;
    WorkerLauncher launch_worker_;
    RunView& view_;
    std::shared_ptr<scan::WindowLink> link_;
};
