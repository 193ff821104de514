// Runs on a private Xvfb display (see tests/CMakeLists.txt): the real worker with the
// real capture, engine and XTEST clicks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "scan/scan_worker.h"
#include "support/scan_fakes.h"
#include "support/scene_process.h"
#include "support/worker_sessions.h"

namespace scan {
namespace {

using testing_support::EventLog;
using testing_support::FakeConsole;
using testing_support::FakeWindow;
using testing_support::SceneProcess;

// Runs the real scan worker on its own thread against a fake window and console, and judges it by
// the shared event log, the run state and the presses the scene receives. The log is declared
// before the window and console because both are built on it. A test either calls stop() to end a
// working scan, or joins the thread directly where the worker must end by itself.
struct Worker {
    std::shared_ptr<scan::RunState> state = std::make_shared<scan::RunState>();
    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
    std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>(*log);
    std::shared_ptr<FakeConsole> console = std::make_shared<FakeConsole>(*log);
    std::thread thread;

    // The run state is filled in before the thread exists, so the worker finds itself running and
    // current from its first look. Its number, 1, must equal current_worker.
    void start(const std::string& data_path = {}) {
        state->running = true;
        state->current_worker = 1;
        thread = std::thread(run_scan_worker, state, 1, window, console,
                             testing_support::worker_sessions(),
                             std::make_shared<EngineShelf>(data_path));
    }
    // Can be called twice: once joined, the thread is no longer joinable. The destructor relies on
    // this, and also covers a failed ASSERT, since destroying a joinable std::thread terminates
    // the process.
    void stop() {
        state->running = false;
        state->notify_change();
        if (thread.joinable()) {
            thread.join();
        }
    }
    ~Worker() { stop(); }
};

TEST(DesktopScanWorker, ClicksTheWordAtItsCentre) {
    SceneProcess scene({"--text", "700,400,24,Отмена", "--text", "1100,640,24,Пропустить"});
    const testing_support::Box word = scene.word("Пропустить");
    Worker worker;
    worker.window->entries.interval = "0.1";
    worker.start();
    const auto presses = scene.presses(1, std::chrono::seconds(30));
    // Joins the worker before the log and click count are read, so neither can change during the
    // checks.
    worker.stop();
    ASSERT_EQ(presses.size(), 1u) << scene.process().error_output();
    EXPECT_NEAR(presses[0].x, word.centre_x(), 2);
    EXPECT_NEAR(presses[0].y, word.centre_y(), 2);
    const std::string line = "line Найдено: пропустить (";
    bool seen = false;
    for (const std::string& event : worker.log->events()) {
        if (event.starts_with(line)) {
            seen = true;
            // The reported point must equal the press exactly; only the distance to the drawn
            // word's centre has a tolerance of 2 pixels.
            EXPECT_TRUE(event.ends_with("X=" + std::to_string(presses[0].x) +
                                        " Y=" + std::to_string(presses[0].y)))
                << event;
        }
    }
    EXPECT_TRUE(seen);
    EXPECT_EQ(worker.state->click_count, 1);
}

TEST(DesktopScanWorker, EngineWithoutLanguageDataEndsWithAReport) {
    Worker worker;
    worker.start(testing::TempDir() + "/no-such-tessdata");
    // Joins without clearing the running flag, so the test gets past here only if the worker ends
    // on its own.
    worker.thread.join();
    const auto events = worker.log->events();
    // Exactly two events, the report and then the error state: nothing else reached the log.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_THAT(events[0], testing::HasSubstr("\"rus\" language data"));
    EXPECT_EQ(events[1], "post error state for worker 1");
}

// Run on a display started without the XTEST extension.
TEST(DesktopNoXtest, WorkerEndsWithAClearReason) {
    Worker worker;
    worker.start();
    worker.thread.join();
    const auto events = worker.log->events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0],
              "error glimmertap: scanning stopped: the X display has no XTEST extension, so "
              "clicks cannot be made");
    EXPECT_EQ(events[1], "post error state for worker 1");
}

}  // namespace
}  // namespace scan
