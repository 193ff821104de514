// Long runs of the real engine, and what ended workers leave behind. Runs on a private
// Xvfb display (see tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "platform/x11/x11_capture.h"
#include "platform/x11/x11_display.h"
#include "scan/capture_screen_reader.h"
#include "scan/scan_worker.h"
#include "support/fixture_capture.h"
#include "support/process_usage.h"
#include "support/scan_fakes.h"
#include "support/scene_process.h"
#include "support/scenes.h"
#include "support/waiting.h"
#include "support/worker_sessions.h"

namespace scan {
namespace {

using testing_support::EventLog;
using testing_support::FakeDesktop;
using testing_support::SceneProcess;

// Counts readings, notes the resident memory at two of them, and ends the run.
class MeasuredReader : public ScreenReader {
  public:
    // Keeps references to the reader and the state, so both must outlive this object.
    MeasuredReader(ScreenReader& inner, scan::RunState& state, int cycles)
        : inner_(inner), state_(state), cycles_(cycles) {}
    ScreenReading read_screen(const std::optional<Region>& region) override {
        // The inner reading comes first, so the memory noted below includes what that reading
        // allocated.
        ScreenReading reading = inner_.read_screen(region);
        ++count;
        if (count == warm_up) {
            warm = testing_support::resident_bytes();
        }
        if (count == cycles_) {
            last = testing_support::resident_bytes();
            // Clears the flag but still returns the reading, so the last cycle can finish with its
            // click. That is why 1000 readings are expected to give 1000 clicks.
            state_.running = false;
        }
        return reading;
    }
    // Memory taken during the first ten readings counts as start-up cost and not as growth. A run
    // needs at least this many cycles, or warm stays 0.
    static constexpr int warm_up = 10;
    int count = 0;
    std::size_t warm = 0;
    std::size_t last = 0;

  private:
    ScreenReader& inner_;
    scan::RunState& state_;
    int cycles_;
};

TEST(DesktopSoak, ThousandCyclesOfTheEngineKeepTheirMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own bookkeeping would be measured";
#endif
    // Declared outside the block so that it outlives the scene, the display and the full capture,
    // which are all gone before the measured readings begin.
    Image fixture;
    {
        SceneProcess scene(testing_support::document_scene());
        platform::X11Display display;
        platform::X11Capture capture(display.get());
        const Image screen = capture.capture_screen();
        // The end of the page and its button: words enough to exercise the engine, small
        // enough for a thousand readings in a minute or so.
        Box* box = boxCreate(140, 420, 1000, 300);
        // pixClipRectangle makes a new image, so the fixture does not depend on the screen image
        // that is freed at the end of the block.
        fixture.reset(pixClipRectangle(screen.get(), box, nullptr));
        boxDestroy(&box);
    }
    testing_support::FixtureCapture capture(std::move(fixture));
    Recogniser recogniser;
    CaptureScreenReader reader(capture, recogniser);
    scan::RunState state;
    state.running = true;
    state.current_worker = 1;
    MeasuredReader measured(reader, state, 1000);
    FakeDesktop desktop;
    // Runs on this thread and returns once the measured reader has cleared the running flag at its
    // thousandth reading.
    find_text(state, 1,
              ScanFacilities{measured, desktop.pointer, desktop.own_windows, desktop.clock,
                             desktop.window, desktop.console});
    // Must hold before the figures are used, because last is set only at reading 1000.
    ASSERT_EQ(measured.count, 1000);
    EXPECT_EQ(desktop.log.count_prefix("click"), 1000u) << "the word was not found every time";
    // The cast comes before the subtraction because the sizes are unsigned. If memory shrinks from
    // 100 MB to 99 MB the result is -1.0 and passes, where unsigned arithmetic would wrap to a
    // huge number.
    const double growth_mb = (static_cast<double>(measured.last) - measured.warm) / (1 << 20);
    std::printf("resident memory after %d cycles: %.1f MB, after 1000: %.1f MB\n",
                MeasuredReader::warm_up, measured.warm / 1048576.0, measured.last / 1048576.0);
    EXPECT_LE(growth_mb, 2.0) << "from " << measured.warm << " to " << measured.last << " bytes";
}

TEST(DesktopSoak, EndedWorkersLeaveNoDescriptorOrThread) {
    SceneProcess scene({"--text", "1100,640,24,Пропустить"});
    auto run_one = [] {
        auto state = std::make_shared<scan::RunState>();
        auto log = std::make_shared<EventLog>();
        auto window = std::make_shared<testing_support::FakeWindow>(*log);
        auto console = std::make_shared<testing_support::FakeConsole>(*log);
        // A phrase that the scene does not show, so the worker scans without finding anything to
        // click.
        window->entries.search_text = "нет такого слова";
        state->running = true;
        state->current_worker = 1;
        std::thread worker(run_scan_worker, state, 1, window, console,
                           testing_support::worker_sessions(), std::make_shared<EngineShelf>(""));
        // Waits until the worker has asked for the window's entries, so that it has really begun
        // its work before it is told to stop.
        while (log->count_prefix("entries") == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        state->running = false;
        worker.join();
    };
    run_one();  // the first worker loads what the process keeps for good
    // The baseline is taken after the first run. Five more runs must then give exactly the same
    // counts, so even one descriptor or thread left by a single worker fails the test.
    const std::size_t descriptors = testing_support::open_descriptors();
    const std::size_t threads = testing_support::thread_count();
    for (int i = 0; i < 5; ++i) {
        run_one();
    }
    EXPECT_EQ(testing_support::open_descriptors(), descriptors);
    EXPECT_EQ(testing_support::thread_count(), threads);
}

TEST(DesktopSoak, RegionThatLeftTheScreenClicksNothingOutsideIt) {
    SceneProcess scene({"--text", "1780,1030,16,Пропустить"});
    const testing_support::Box word = scene.word("Пропустить");
    // The first region starts at x 2000, wholly beyond a screen 1920 wide. The second would reach
    // 2100 by 1300 and is cut to 220 by 80 pixels, which still hold the word at 1780,1030. Both
    // share one scene, and the region without clicks goes first, so a stray press from it would
    // not be hidden behind the expected one.
    for (const auto& [region, clicks] : std::vector<std::pair<Region, std::size_t>>{
             {{2000, 100, 300, 300}, 0}, {{1700, 1000, 400, 300}, 1}}) {
        auto state = std::make_shared<scan::RunState>();
        auto log = std::make_shared<EventLog>();
        auto window = std::make_shared<testing_support::FakeWindow>(*log);
        auto console = std::make_shared<testing_support::FakeConsole>(*log);
        window->entries.interval = "0.05";
        // Set before the thread starts, so the worker never scans the whole screen, where it would
        // find the word.
        state->set_search_region(region);
        state->running = true;
        state->current_worker = 1;
        std::thread worker(run_scan_worker, state, 1, window, console,
                           testing_support::worker_sessions(), std::make_shared<EngineShelf>(""));
        // Waits for a second request for the entries, so the worker has come round again and is
        // not stopped during its first pass.
        while (log->count_prefix("entries") < 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        state->running = false;
        worker.join();
        EXPECT_EQ(log->count_prefix("error"), 0u);
        // Compares only whether there were clicks, since the worker may click more than once
        // before it is stopped.
        EXPECT_EQ(static_cast<std::size_t>(state->click_count.load()) > 0, clicks > 0);
        for (const auto& press : scene.presses(clicks, testing_support::patience)) {
            EXPECT_NEAR(press.x, word.centre_x(), 2);
            EXPECT_NEAR(press.y, word.centre_y(), 2);
            // Coordinates start at 0, so 1919 and 1079 are the last ones on the screen.
            EXPECT_LT(press.x, 1920);
            EXPECT_LT(press.y, 1080);
        }
    }
}

}  // namespace
}  // namespace scan
