#pragma once

#include <gtest/gtest.h>
#include <QPointer>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "control_window.h"
#include "support/current_desktop.h"
#include "support/scan_fakes.h"
#include "support/waiting.h"

namespace testing_support {

// Holds a worker before a reading of its screen, for a test that must know where in its
// cycle the worker is: held, it has posted everything of its cycles before.
class ReadGate {
  public:
    // The worker, as a reading begins: goes on, or waits while the gate holds it.
    void pass() {
        std::unique_lock lock(mutex_);
        if (left_ == 0) {
            ++holds_;
            changed_.wait(lock, [this] { return left_ != 0; });
        }
        if (left_ > 0) {
            --left_;
        }
    }
    // Lets `readings` more readings go on (one held now among them), then holds the worker
    // before the next; -1 lets every reading go on.
    void allow(int readings) {
        {
            const std::lock_guard lock(mutex_);
            left_ = readings;
        }
        changed_.notify_all();
    }
    // How many times the worker has been held so far (it is held now when the count has
    // grown since the last allow()).
    int holds() const {
        const std::lock_guard lock(mutex_);
        return holds_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int left_ = -1;
    int holds_ = 0;
};

// A fake desktop whose clock really sleeps a little, so worker threads do not spin.
struct WorkerDesktop : FakeDesktop {
    std::atomic<int> sleep_us{2000};
    ReadGate readings;
    WorkerDesktop() {
        clock.on_sleep = [this](double) {
            std::this_thread::sleep_for(std::chrono::microseconds(sleep_us.load()));
        };
        screen.during_read = [this] {
            readings.pass();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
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
        for (const auto& desktop : desktops) {
            desktop->readings.allow(-1);
        }
        for (auto& thread : threads) {
            thread.join();
        }
        threads.clear();
    }

    // Runs on the UI thread what the workers have posted to the window so far: once the
    // workers are held or have ended, everything they posted.
    static void apply_posts() { QCoreApplication::sendPostedEvents(); }

    // Whether every worker but the newest has ended.
    bool replaced_workers_ended() const {
        for (std::size_t i = 0; i + 1 < desktops.size(); ++i) {
            if (!desktops[i]->worker_ended) {
                return false;
            }
        }
        return true;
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
