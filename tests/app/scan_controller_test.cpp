// The run's transitions without a window: what the controller tells the view, whom it
// starts, and what it writes.
#include "scan_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/scan_fakes.h"

namespace {

using testing::ElementsAre;

// Records what the window would show, one line per call.
class RecordingView : public RunView {
  public:
    void show_status(RunStatus status, const std::string& reason) override {
        // Indexed by the value of RunStatus, so the names must keep the order of its enumerators:
        // failed is 2 and picks the third.
        static const char* names[] = {"stopped", "scanning", "failed"};
        shown.push_back(std::string("status ") + names[static_cast<int>(status)] +
                        (reason.empty() ? "" : ": " + reason));
    }
    // Keeps the text alone, not which label it was meant for.
    void show_label(scan::Label, const std::string& text) override { shown.push_back(text); }
    void show_region(const std::optional<scan::Region>& region) override {
        shown.push_back(region ? "region " + testing_support::describe(region) : "whole screen");
    }
    std::vector<std::string> shown;
};

// Gives each test a fresh state and a controller wired to recorders. The controller is declared
// last because its initialiser uses the members above it, and so that it is destroyed before the
// view it refers to.
class ScanControllerTest : public testing::Test {
  protected:
    std::shared_ptr<scan::RunState> state = std::make_shared<scan::RunState>();
    testing_support::EventLog log;
    RecordingView view;
    // Worker ids in the order the controller asked for them; no thread runs in these tests.
    std::vector<scan::WorkerId> launched;
    // The launcher reads this through `this` at each call, so a test can set it after the
    // controller is built.
    bool launcher_fails = false;
    // The desktop and the link are null: the commands tested here pass the link on and do not
    // dereference either.
    ScanController controller{state,
                              std::make_shared<testing_support::FakeConsole>(log),
                              nullptr,
                              [this](scan::WorkerId id, auto) {
                                  if (launcher_fails) {
                                      throw std::runtime_error("no more threads");
                                  }
                                  launched.push_back(id);
                              },
                              view,
                              nullptr};
};

TEST_F(ScanControllerTest, SecondStartWhileScanningStartsNothing) {
    controller.start_program();
    controller.start_program();
    // The first id is 1, one above the initial current_worker. The second Start returned before it
    // touched the id or the view.
    EXPECT_THAT(launched, ElementsAre(1u));
    EXPECT_THAT(view.shown, ElementsAre("status scanning"));
    EXPECT_TRUE(state->running);
}

TEST_F(ScanControllerTest, StopThenStartMakesTheNewWorkerTheCurrentOne) {
    controller.start_program();
    controller.stop_program();
    controller.start_program();
    EXPECT_THAT(launched, ElementsAre(1u, 2u));
    // Stop leaves current_worker alone and each Start adds one, so worker 1 can never become
    // current again, even though running is true once more.
    EXPECT_EQ(state->current_worker, 2u);
    EXPECT_TRUE(state->is_current(2));
    EXPECT_FALSE(state->is_current(1));
    EXPECT_THAT(view.shown, ElementsAre("status scanning", "status stopped", "status scanning"));
}

TEST_F(ScanControllerTest, FailureOfTheCurrentWorkerStopsWithItsReason) {
    controller.start_program();
    controller.worker_failed(1, "the engine is gone");
    // The report came from the current worker during a scan, so it counts; with running off, the
    // Start below is not ignored.
    EXPECT_FALSE(state->running);
    EXPECT_THAT(view.shown, ElementsAre("status scanning", "status failed: the engine is gone"));
    controller.start_program();  // a fresh worker
    EXPECT_THAT(launched, ElementsAre(1u, 2u));
}

// A worker that was stopped, or replaced by a later Start, may report its failure late:
// the window keeps what the later commands made of it.
TEST_F(ScanControllerTest, LateFailureOfAnEarlierWorkerChangesNothing) {
    // The rounds reach the two halves of the check in worker_failed. Without a restart, worker 1
    // reports while its id is still current but running is false. With one, ids 2 and 3 are
    // launched, and 3 - 1 = 2 reports while 3 is running.
    for (const bool restarted : {false, true}) {
        controller.start_program();
        controller.stop_program();
        if (restarted) {
            controller.start_program();
        }
        // Drops the lines of the commands above, so that anything found afterwards comes from the
        // late report.
        view.shown.clear();
        controller.worker_failed(state->current_worker - (restarted ? 1 : 0), "late");
        EXPECT_TRUE(view.shown.empty()) << restarted;
        EXPECT_EQ(state->running.load(), restarted);
        // Ends the round stopped, because a Start during a scan would launch nothing.
        controller.stop_program();
    }
}

TEST_F(ScanControllerTest, WorkerThatCannotBeStartedIsAFailure) {
    launcher_fails = true;
    controller.start_program();
    EXPECT_FALSE(state->running);
    // Scanning is shown first because start_program tells the view before it calls the launcher;
    // the exception is caught there and becomes the reason.
    EXPECT_THAT(view.shown, ElementsAre("status scanning",
                                        "status failed: cannot start scanning: no more threads"));
    // The console gets the same reason behind the program's name, which the view's text lacks.
    EXPECT_THAT(log.events(),
                ElementsAre("error glimmertap: cannot start scanning: no more threads"));
}

TEST_F(ScanControllerTest, ResetCounterWritesItsLineAndKeepsScanning) {
    controller.start_program();
    // Any value but 0 would do: the reset needs something to change.
    state->click_count = 5;
    controller.reset_counter();
    EXPECT_EQ(state->click_count, 0);
    EXPECT_TRUE(state->running);
    EXPECT_THAT(view.shown, ElementsAre("status scanning", "Кликов: 0"));
    // The first word tells which console method was called: "line" here, "error" for the failed
    // launch.
    EXPECT_THAT(log.events(), ElementsAre("line Счётчик сброшен"));
}

TEST_F(ScanControllerTest, RegionIsSetAndResetWithoutStoppingTheScan) {
    controller.start_program();
    controller.set_region({100, 200, 50, 40});
    EXPECT_EQ(state->search_region(), (scan::Region{100, 200, 50, 40}));
    controller.reset_region();
    // An empty region stands for the whole screen, which is also what the view is told.
    EXPECT_EQ(state->search_region(), std::nullopt);
    EXPECT_TRUE(state->running);
    EXPECT_THAT(view.shown, ElementsAre("status scanning", "region 100,200 50x40", "whole screen"));
}

TEST_F(ScanControllerTest, CloseStopsForGoodAndShowsNothing) {
    controller.start_program();
    controller.close_program();
    EXPECT_FALSE(state->running);
    // Unlike stop_program, closing does not call the view, so Start's own line stays the last one.
    EXPECT_THAT(view.shown, ElementsAre("status scanning"));
}

}  // namespace
