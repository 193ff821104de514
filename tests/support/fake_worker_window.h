#pragma once

#include <gtest/gtest.h>
#include <QPointer>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "control_window.h"
#include "support/current_desktop.h"
#include "support/scan_fakes.h"

namespace testing_support {

// A fake desktop whose clock really sleeps a little, so worker threads do not spin.
struct WorkerDesktop : FakeDesktop {
    std::atomic<int> sleep_us{2000};
    WorkerDesktop() {
        clock.on_sleep = [this](double) {
            std::this_thread::sleep_for(std::chrono::microseconds(sleep_us.load()));
        };
        screen.during_read = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    }
};

// The control window, shown, whose Start begins workers on real threads that run the scan
// cycle against fake desktops of their own (an in-memory screen, recorders).
class FakeWorkerWindow : public testing::Test {
  protected:
    void SetUp() override {
        window = new ControlWindow(
            state, console, current_desktop(), [this](scan::WorkerId id, auto link) {
                launched.push_back(id);
                if (!run_workers) {
                    return;
                }
                auto desktop = std::make_shared<WorkerDesktop>();
                if (prepare_desktop) {
                    prepare_desktop(*desktop);
                }
                desktops.push_back(desktop);
                threads.push_back(start_fake_worker(state, id, link, desktop));
            });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    void TearDown() override {
        join_workers();
        delete window.data();
    }

    // Stops scanning and waits until every worker has ended.
    void join_workers() {
        state->running = false;
        state->notify_change();
        for (auto& thread : threads) {
            thread.join();
        }
        threads.clear();
    }

    // How many times each worker has read its screen, in the order they started.
    std::vector<std::size_t> reads() const {
        std::vector<std::size_t> counts;
        for (const auto& desktop : desktops) {
            counts.push_back(desktop->log.count_prefix("read"));
        }
        return counts;
    }

    std::shared_ptr<scan::RunState> state = std::make_shared<scan::RunState>();
    std::shared_ptr<EventLog> console_log = std::make_shared<EventLog>();
    std::shared_ptr<FakeConsole> console = std::make_shared<FakeConsole>(*console_log);
    QPointer<ControlWindow> window;
    std::vector<scan::WorkerId> launched;
    // Whether Start begins a worker at all (otherwise only its id is noted).
    bool run_workers = true;
    std::function<void(WorkerDesktop&)> prepare_desktop;
    std::vector<std::shared_ptr<WorkerDesktop>> desktops;
    std::vector<std::thread> threads;
};

}  // namespace testing_support
