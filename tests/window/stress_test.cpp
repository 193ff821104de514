// Storms and bad input against the control window, with fake-screen workers on real
// threads.
#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <random>
#include <thread>

#include "control_window.h"
#include "support/fake_worker_window.h"
#include "support/widgets.h"

namespace {

using testing_support::widget;

using testing_support::EventLog;
using testing_support::patience_ms;

// Runs the control window's controller through start and stop storms and odd entry text, then
// judges the workers by the traces they leave. Each test compares read counts, click logs and
// recorded waits from the desktops with the window's state and labels. The last desktop belongs to
// the newest worker, so tests look there for progress. Logs and recorded waits are examined in
// detail after join_workers(), once scanning is over.
class StressTest : public testing_support::FakeWorkerWindow {
  protected:
    // The hook is assigned before the base SetUp() so that it is already in place for whatever the
    // base sets up. Its word is read at 90 percent, high enough to be clicked at the thresholds
    // used below.
    void SetUp() override {
        prepare_desktop = [](testing_support::WorkerDesktop& desktop) {
            desktop.screen.reading.data = {{"пропустить", 90, 1000, 500, 40, 10}};
            desktop.screen.during_read = nullptr;
            desktop.sleep_us = 300;
        };
        FakeWorkerWindow::SetUp();
    }
};

TEST_F(StressTest, StartStopStormsLeaveOneWorkerAndAnExactCount) {
    // The fixed seed repeats the same sequence of delays on each run; how the threads interleave
    // can still differ.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> delay_us(0, 3000);
    // Handles the window's waiting events first, then sleeps 0 to 3 ms, so that the next start or
    // stop meets the worker at varying points of its cycle.
    auto pause = [&] {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    };
    for (int round = 0; round < 200; ++round) {
        window->controller().start_program();
        pause();
        window->controller().stop_program();
        pause();
        window->controller().start_program();
        pause();
        // Rounds 0 to 198 end with a stop and round 199 does not: 400 starts against 399 stops,
        // which leaves the program running for the checks below.
        if (round + 1 < 200) {
            window->controller().stop_program();
        }
    }
    ASSERT_TRUE(state->running);
    // Every replaced worker ends at its top-of-cycle check; the newest reads on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return replaced_workers_ended(); }, patience_ms))
        << "an old worker still scans";
    // Two snapshots of the read counts, taken at least two reads of the newest worker apart. An
    // index whose count moved between them is a worker still scanning.
    const auto before = reads();
    EXPECT_TRUE(QTest::qWaitFor([&] { return reads().back() >= before.back() + 2; }, patience_ms));
    const auto after = reads();
    int scanning = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (after[i] != before[i]) {
            ++scanning;
            EXPECT_EQ(i, desktops.size() - 1) << "an old worker still scans";
        }
    }
    EXPECT_EQ(scanning, 1);

    join_workers();
    // Sums the clicks of all desktops, not just the last, because the count carries on across
    // restarts and includes what replaced workers clicked.
    std::size_t clicks = 0;
    for (const auto& desktop : desktops) {
        clicks += desktop->log.count_prefix("click");
    }
    EXPECT_EQ(static_cast<std::size_t>(state->click_count.load()), clicks);
    // The label is compared only after the posted updates are applied; before that it could still
    // show an earlier count.
    apply_posts();
    EXPECT_EQ(widget<QLabel>(*window, "count_label")->text(), QString("Кликов: %1").arg(clicks));
}

// One row of a test table. The name goes into SCOPED_TRACE, so a failed check tells which input
// caused it.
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
    window->controller().start_program();
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        for (QLineEdit* entry : {widget<QLineEdit>(*window, "search_entry"),
                                 widget<QLineEdit>(*window, "interval_entry"),
                                 widget<QLineEdit>(*window, "threshold_entry")}) {
            entry->setText(input.text);
        }
        // A whole cycle read after the change: it read the entries as they are now.
        const std::size_t read = reads().back();
        // With 5 reads at the change this waits for 7, since the sixth may belong to a cycle begun
        // with the old text.
        EXPECT_TRUE(QTest::qWaitFor([&] { return reads().back() >= read + 2; }, patience_ms));
        // The window keeps what was typed.
        EXPECT_EQ(widget<QLineEdit>(*window, "search_entry")->text(), input.text);
        EXPECT_EQ(widget<QLineEdit>(*window, "interval_entry")->text(), input.text);
        EXPECT_EQ(widget<QLineEdit>(*window, "threshold_entry")->text(), input.text);
    }
    EXPECT_TRUE(state->running);
    join_workers();
    // None of them is a usable interval: every wait was the fallback.
    const auto& slept = desktops.back()->clock.slept;
    // Without this check an empty list would let the loop below pass without testing a single
    // wait.
    ASSERT_FALSE(slept.empty());
    for (double seconds : slept) {
        // 2.0 is the pause after a click; 0.7 is the interval used when the entry gives none.
        EXPECT_TRUE(seconds == 0.7 || seconds == 2.0) << seconds;
    }
}

TEST_F(StressTest, ReadableEntriesAreUsedAsRead) {
    // The literal around the 3 is split because a hex escape takes every hex digit that follows:
    // "\x1c3" would be one escape, not a separator and a digit.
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
        widget<QLineEdit>(*window, "interval_entry")->setText(input.text);
        widget<QLineEdit>(*window, "threshold_entry")->setText(input.text);
        window->controller().start_program();
        // The pause after a click and the interval after it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return desktops.back()->log.count_prefix("sleep") >= 2; },
                                    patience_ms));
        window->controller().stop_program();
        join_workers();
        const auto& clock = desktops.back()->clock;
        ASSERT_FALSE(clock.slept.empty());
        // The threshold is read too: a 90 % word is above it.
        EXPECT_EQ(clock.slept.front(), 2.0);
        EXPECT_EQ(clock.slept.at(1), input.interval);
    }
}

}  // namespace
