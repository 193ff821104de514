/*
 * Turns the window's commands into changes of the shared run state and calls on the view. Workers
 * are not waited for: a command changes the state first and then calls notify_change, so that a
 * woken worker reads the new values. Stop, a failed launch and a worker's failure share stop().
 */
#include "scan_controller.h"

#include <exception>

ScanController::ScanController(std::shared_ptr<scan::RunState> state,
                               std::shared_ptr<scan::Console> console,
                               std::shared_ptr<platform::Desktop> desktop,
                               WorkerLauncher launch_worker, RunView& view,
                               std::shared_ptr<scan::WindowLink> link)
    : state_(std::move(state)),
      console_(std::move(console)),
      desktop_(std::move(desktop)),
      launch_worker_(std::move(launch_worker)),
      view_(view),
      link_(std::move(link)) {}

void ScanController::start_program() {
    if (state_->running) {
        return;
    }
    state_->running = true;
    view_.show_status(RunStatus::scanning, {});
    // The worker that this Start begins is the current one; an older one still finishing a
    // cycle sees the change at its next top-of-cycle check, or wakes, and ends.
    const scan::WorkerId id = state_->current_worker + 1;
    state_->current_worker = id;
    state_->notify_change();
    try {
        // Launched after running and current_worker are set, so the new thread finds itself
        // current from its first check.
        launch_worker_(id, link_);
    } catch (const std::exception& error) {
        const std::string reason = std::string("cannot start scanning: ") + error.what();
        console_->write_error("glimmertap: " + reason);
        // Turns running off again, or the next Start would be ignored. The id stays used: that
        // Start takes the following one.
        stop(RunStatus::failed, reason);
    }
}

void ScanController::stop_program() {
    stop(RunStatus::stopped, {});
}

void ScanController::reset_counter() {
    state_->click_count = 0;
    view_.show_label(scan::Label::count, "Кликов: 0");
    console_->write_line("Счётчик сброшен");
}

void ScanController::reset_region() {
    state_->set_search_region(std::nullopt);
    view_.show_region(std::nullopt);
}

void ScanController::close_program() {
    state_->running = false;
    state_->notify_change();
}

void ScanController::set_region(const scan::Region& region) {
    state_->set_search_region(region);
    view_.show_region(region);
}

void ScanController::worker_failed(scan::WorkerId worker, const std::string& reason) {
    // Both checks are needed: after a Stop the id still matches but running is false; after
    // another Start running is true but the id has moved on.
    if (state_->current_worker != worker || !state_->running) {
        return;  // a worker that was replaced or stopped meanwhile
    }
    stop(RunStatus::failed, reason);
}

void ScanController::stop(RunStatus status, const std::string& reason) {
    state_->running = false;
    state_->notify_change();
    view_.show_status(status, reason);
}
