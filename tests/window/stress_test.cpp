// Storms and bad input against the control window, with fake-screen workers on real
// threads.
#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <random>
#include <thread>

#include "commands.h"
#include "control_window.h"
#include "support/current_desktop.h"
#include "support/scan_fakes.h"

namespace {

using testing_support::EventLog;
using testing_support::FakeDesktop;

class StressTest : public testing::Test {
  protected:
    void SetUp() override {
        window = new ControlWindow(
            state, console, testing_support::current_desktop(),
            [this](scan::WorkerId id, auto link) {
                auto desktop = std::make_shared<FakeDesktop>();
                desktop->screen.reading.data = {{"пропустить", 90, 1000, 500, 40, 10}};
                desktop->clock.on_sleep = [](double) {
                    std::this_thread::sleep_for(std::chrono::microseconds(300));
                };
                desktops.push_back(desktop);
                threads.push_back(testing_support::start_fake_worker(state, id, link, desktop));
            });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    void TearDown() override {
        stop_workers();
        delete window;
    }

    void stop_workers() {
        state->running = false;
        for (auto& thread : threads) {
            thread.join();
        }
        threads.clear();
    }

    std::vector<std::size_t> reads() const {
        std::vector<std::size_t> counts;
        for (const auto& desktop : desktops) {
            counts.push_back(desktop->log.count_prefix("read"));
        }
        return counts;
    }

    std::shared_ptr<scan::RunState> state = std::make_shared<scan::RunState>();
    std::shared_ptr<EventLog> console_log = std::make_shared<EventLog>();
    std::shared_ptr<testing_support::FakeConsole> console =
        std::make_shared<testing_support::FakeConsole>(*console_log);
    ControlWindow* window = nullptr;
    std::vector<std::shared_ptr<FakeDesktop>> desktops;
    std::vector<std::thread> threads;
};

TEST_F(StressTest, StartStopStormsLeaveOneWorkerAndAnExactCount) {
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> delay_us(0, 3000);
    auto pause = [&] {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    };
    for (int round = 0; round < 200; ++round) {
        start_program(*window);
        pause();
        stop_program(*window);
        pause();
        start_program(*window);
        pause();
        if (round + 1 < 200) {
            stop_program(*window);
        }
    }
    ASSERT_TRUE(state->running);
    QTest::qWait(100);  // every replaced worker reaches its top-of-cycle check
    const auto before = reads();
    QTest::qWait(150);
    const auto after = reads();
    int scanning = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (after[i] != before[i]) {
            ++scanning;
            EXPECT_EQ(i, desktops.size() - 1) << "an old worker still scans";
        }
    }
    EXPECT_EQ(scanning, 1);

    stop_workers();
    std::size_t clicks = 0;
    for (const auto& desktop : desktops) {
        clicks += desktop->log.count_prefix("click");
    }
    EXPECT_EQ(static_cast<std::size_t>(state->click_count.load()), clicks);
    QTest::qWait(50);
    EXPECT_EQ(window->count_label->text(), QString("Кликов: %1").arg(clicks));
}

struct Input {
    const char* name;
    QString text;
    double interval;  // what the worker waits after a cycle
};

TEST_F(StressTest, BadInputInEveryEntryWhileScanning) {
    const std::vector<Input> inputs{
        {"very_long_digits", QString(100000, '9'), 0.7},  // too large: infinite
        {"very_long_letters", QString(100000, QChar(0x0436)), 0.7},
        {"control_characters", QString::fromUtf8("\x01\x02\x1b[0m\x7f"), 0.7},
        {"unicode_blanks", QString::fromUtf8("\u00a0\u2003\u3000\u202f\u205f\u2028\u0085"), 0.7},
        {"replacement_character", QString::fromUtf8("\xef\xbf\xbd"), 0.7},
    };
    start_program(*window);
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        for (QLineEdit* entry :
             {window->search_entry, window->interval_entry, window->threshold_entry}) {
            entry->setText(input.text);
        }
        QTest::qWait(40);
        // The window keeps what was typed.
        EXPECT_EQ(window->search_entry->text(), input.text);
        EXPECT_EQ(window->interval_entry->text(), input.text);
        EXPECT_EQ(window->threshold_entry->text(), input.text);
    }
    EXPECT_TRUE(state->running);
    stop_workers();
    // None of them is a usable interval: every wait was the fallback.
    const auto& slept = desktops.back()->clock.slept;
    ASSERT_FALSE(slept.empty());
    for (double seconds : slept) {
        EXPECT_TRUE(seconds == 0.7 || seconds == 2.0) << seconds;
    }
}

TEST_F(StressTest, ReadableEntriesAreUsedAsRead) {
    const std::vector<Input> inputs{
        {"unicode_digits", QString::fromUtf8(" \u0661.\u0665\u3000"), 1.5},
        {"fullwidth_digits", QString::fromUtf8("\uff12"), 2.0},
        {"separators",
         QString::fromUtf8("\x1c"
                           "3\x1f"),
         3.0},
        {"underscored", "1_0", 10.0},
    };
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        window->interval_entry->setText(input.text);
        window->threshold_entry->setText(input.text);
        start_program(*window);
        QTest::qWait(30);
        stop_program(*window);
        stop_workers();
        const auto& clock = desktops.back()->clock;
        ASSERT_FALSE(clock.slept.empty());
        // The threshold is read too: a 90 % word is above it.
        EXPECT_EQ(clock.slept.front(), 2.0);
        EXPECT_EQ(clock.slept.at(1), input.interval);
    }
}

}  // namespace
