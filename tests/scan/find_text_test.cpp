/*
 * Drives the scanning worker through whole cycles on the test's own thread, with fakes for screen,
 * window, pointer and clock. The fakes write what happens into one event log, so a test can check
 * the order of effects as well as their presence. A cycle reads the screen, then the settings,
 * looks for a matching word, reports and clicks it, and waits. The worker and the tests share a
 * RunState: its running flag and worker number decide whether another cycle begins. Hooks in the
 * fake reading and sleep change that state in mid-cycle, as a user would. The last tests check
 * number formatting, which must not depend on the locale.
 */
#include "scan/find_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <locale>

#include "scan/failure.h"
#include "support/scan_fakes.h"

namespace scan {
namespace {

using testing::ElementsAre;
using testing_support::FakeDesktop;

// Runs whole cycles of one worker against the fake desktop.
class ScanCycle : public testing::Test {
  protected:
    // find_text is called as worker 1 throughout, and it does nothing unless the state says
    // running and names that same worker.
    void SetUp() override {
        state.running = true;
        state.current_worker = 1;
    }

    // Runs the worker for `cycles` screen readings: the last reading clears `running`, so
    // the worker ends at the top of the next cycle.
    void run(int cycles = 1) {
        // The count is captured by value and lives on in the stored hook, which outlasts this
        // call; that is why the lambda is mutable.
        int reads = 0;
        // A hook set by the test is kept and called first, so it must be in place before run() is
        // called.
        auto previous = desktop.screen.during_read;
        desktop.screen.during_read = [this, cycles, reads, previous]() mutable {
            if (previous) {
                previous();
            }
            if (++reads == cycles) {
                state.running = false;
            }
        };
        // This returns only when the worker ends. Without a hook that clears the flag, an error or
        // a change of worker, it would loop for ever.
        find_text(state, 1, desktop.facilities());
    }

    void show(std::vector<WordRow> rows) { desktop.screen.reading.data = std::move(rows); }

    std::vector<std::string> clicks() const {
        std::vector<std::string> result;
        for (const auto& e : desktop.log.events()) {
            // The trailing blank matters: it marks the six characters cut off below, leaving just
            // the coordinates.
            if (e.starts_with("click ")) {
                result.push_back(e.substr(6));
            }
        }
        return result;
    }

    scan::RunState state;
    FakeDesktop desktop;
};

TEST_F(ScanCycle, ClickReportsCountsAndWaitsInOrder) {
    // The click goes to the middle of the word, cut to whole pixels: 10 + 5 / 2 = 12.5 gives 12,
    // and 20 + 9 / 2 = 24.5 gives 24. The first row is more certain but does not contain the
    // search text.
    show({{"Отмена", 95, 500, 500, 40, 10}, {"Пропустить", 87.04, 10, 20, 5, 9}});
    run();
    // The reports come before the click and the count after it. The first sleep is the pause after
    // a click, the second the interval between cycles.
    EXPECT_THAT(desktop.log.events(),
                ElementsAre("read whole screen", "entries", "post confidence: Распознавание: 87.0%",
                            "post position: Координаты: X=12, Y=24", "post text: Текст: пропустить",
                            "line Найдено: пропустить (87.0%) X=12 Y=24", "click 12 24",
                            "post count: Кликов: 1", "sleep 2.0", "sleep 0.7"));
    EXPECT_EQ(state.click_count, 1);
}

// The confidence and position labels get no post, so they keep what the last find put there.
TEST_F(ScanCycle, NothingFoundChangesOnlyTheTextLabel) {
    show({{"Отмена", 95, 500, 500, 40, 10}});
    run();
    EXPECT_THAT(desktop.log.events(), ElementsAre("read whole screen", "entries",
                                                  "post text: Текст: не найден", "sleep 0.7"));
}

TEST_F(ScanCycle, ScreenWithoutWordsIsNotFound) {
    show({});
    run();
    EXPECT_EQ(desktop.log.count_prefix("post text: Текст: не найден"), 1u);
}

struct MatchCase {
    const char* name;
    const char* search_text;
    const char* row_text;
    bool clicked;
};

// ScanCycle is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class Matching : public ScanCycle, public testing::WithParamInterface<MatchCase> {};

// Both texts are trimmed and folded, then the row must contain the search text; the reverse does
// not count. Trimming covers Unicode blanks such as U+00A0 and U+2003, but blanks inside the text
// stay significant. In the sigma case, lowering Σ letter by letter gives σ, which differs from the
// ς that ends the search text, so the comparison has to allow for that.
TEST_P(Matching, ContainsTheFoldedSearchText) {
    desktop.window.entries.search_text = GetParam().search_text;
    show({{GetParam().row_text, 90, 100, 100, 20, 10}});
    run();
    EXPECT_EQ(clicks().size(), GetParam().clicked ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Matching,
    testing::Values(MatchCase{"both_sides_lower_cased", "ПРОПУСТИТЬ", "Пропустить", true},
                    MatchCase{"containment", "пропуст", "пропустить", true},
                    MatchCase{"containment_with_quote", "пропуст", "пропустить»", true},
                    MatchCase{"not_the_other_way", "пропустить", "про", false},
                    MatchCase{"yo_is_not_ye", "ещё", "еще", false},
                    MatchCase{"blank_inside_never_matches", "пропу стить", "пропустить", false},
                    MatchCase{"search_text_trimmed", " \u00a0пропустить\t", "Пропустить", true},
                    MatchCase{"row_text_trimmed", "пропустить", "\u2003Пропустить\u00a0", true},
                    MatchCase{"final_sigma", "όδος", "ΌΔΟΣ", true},
                    MatchCase{"blank_row", "пропустить", "   ", false}),
    [](const auto& test) { return std::string(test.param.name); });

struct ThresholdCase {
    const char* name;
    const char* threshold;
    double confidence;
    bool clicked;
};

class Threshold : public ScanCycle, public testing::WithParamInterface<ThresholdCase> {};

// The bound is inclusive and compared before rounding: 99.99 fails a threshold of 100 although it
// would be printed as 100.0. Text that is no number from 0 to 100 falls back to 60, and the cases
// lie on both sides of 60 to show it. NaN needs its own case because every ordered comparison with
// it is false, so a plain range check can let it through.
TEST_P(Threshold, ConfidenceMayEqualIt) {
    desktop.window.entries.threshold = GetParam().threshold;
    show({{"пропустить", GetParam().confidence, 100, 100, 20, 10}});
    run();
    EXPECT_EQ(clicks().size(), GetParam().clicked ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Threshold,
    testing::Values(ThresholdCase{"equal_passes", "60", 60.0, true},
                    ThresholdCase{"just_below_skipped", "60", 59.9, false},
                    ThresholdCase{"zero_accepts_zero", "0", 0.0, true},
                    ThresholdCase{"hundred_accepts_hundred", "100", 100.0, true},
                    ThresholdCase{"hundred_skips_less", "100", 99.99, false},
                    ThresholdCase{"out_of_range_is_60", "150", 60.0, true},
                    ThresholdCase{"out_of_range_is_60_below", "150", 59.0, false},
                    ThresholdCase{"negative_is_60", "-5", 59.0, false},
                    ThresholdCase{"unreadable_is_60", "abc", 60.0, true},
                    ThresholdCase{"nan_is_60", "nan", 59.5, false}),
    [](const auto& test) { return std::string(test.param.name); });

// Row order decides, not confidence: the row at 40 is too uncertain, the one at 70 is taken, and
// the one at 99 is never preferred to it. The centre is 100 + 10 / 2 = 105.
TEST_F(ScanCycle, FirstMatchingRowAboveTheThresholdWins) {
    show({{"пропустить", 40, 10, 10, 10, 10},
          {"Пропустить", 70, 100, 100, 10, 10},
          {"пропустить", 99, 300, 300, 10, 10}});
    run();
    EXPECT_THAT(clicks(), ElementsAre("105 105"));
}

// Nothing is remembered between cycles about what was clicked, so an unchanged screen gives one
// click in each of the three cycles, always on the first row.
TEST_F(ScanCycle, WordStillOnScreenIsClickedOncePerCycle) {
    show({{"пропустить", 90, 100, 100, 10, 10}, {"пропустить", 90, 300, 300, 10, 10}});
    run(3);
    EXPECT_THAT(clicks(), ElementsAre("105 105", "105 105", "105 105"));
    EXPECT_EQ(state.click_count, 3);
    EXPECT_EQ(desktop.log.count_prefix("post count: Кликов: 3"), 1u);
}

TEST_F(ScanCycle, CountGoesOnFromAReset) {
    show({{"пропустить", 90, 100, 100, 10, 10}});
    state.click_count = 41;
    // The reset happens after the count was raised and posted: 41 becomes 42, the pause sets 0,
    // and the next click posts 1 before its own pause sets 0 again. A worker with a private
    // counter would post 43.
    desktop.clock.on_sleep = [this](double seconds) {
        if (seconds == pause_after_click) {
            state.click_count = 0;  // the user resets the counter during the pause
        }
    };
    run(2);
    EXPECT_EQ(desktop.log.count_prefix("post count: Кликов: 42"), 1u);
    EXPECT_EQ(desktop.log.count_prefix("post count: Кликов: 1"), 1u);
    EXPECT_EQ(state.click_count, 0);
}

// A search text of blanks alone is empty once trimmed, and an empty text would be contained in
// every row. The single sleep in each cycle is the interval of 2, not the pause after a click.
TEST_F(ScanCycle, EmptySearchTextClicksNothingAndSkipsThePause) {
    desktop.window.entries.search_text = " \u00a0 ";
    desktop.window.entries.interval = "2";
    show({{"пропустить", 90, 100, 100, 10, 10}});
    run(2);
    EXPECT_THAT(
        desktop.log.events(),
        ElementsAre("read whole screen", "entries", "post text: Текст: не указан", "sleep 2.0",
                    "read whole screen", "entries", "post text: Текст: не указан", "sleep 2.0"));
}

struct IntervalCase {
    const char* text;
    double waited;
};

class Interval : public ScanCycle, public testing::WithParamInterface<IntervalCase> {};

// A value that is not a finite number above zero becomes 0.7, including a decimal comma and 1e400,
// which overflows a double. Blanks around a number are allowed, and a very long interval is taken
// as it is. Just one sleep is expected, since no word is clicked here.
TEST_P(Interval, IsWaitedAfterEveryCycle) {
    desktop.window.entries.interval = GetParam().text;
    run();
    EXPECT_THAT(desktop.clock.slept, ElementsAre(GetParam().waited)) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cases, Interval,
                         testing::Values(IntervalCase{"0", 0.7}, IntervalCase{"-1", 0.7},
                                         IntervalCase{"abc", 0.7}, IntervalCase{"0,5", 0.7},
                                         IntervalCase{"inf", 0.7}, IntervalCase{"1e400", 0.7},
                                         IntervalCase{"", 0.7}, IntervalCase{"2", 2.0},
                                         IntervalCase{".5", 0.5}, IntervalCase{" 2 ", 2.0},
                                         IntervalCase{"86400000", 86400000.0}));

TEST_F(ScanCycle, RegionIsReadAndMappedBack) {
    state.set_search_region(Region{100, 200, 50, 40});
    // The reading is enlarged three times and starts at 100,200. The word's centre is (30 + 31 /
    // 2) / 3 = 15.2 across and (12 + 16 / 2) / 3 = 6.7 down; cut to 15 and 6 and moved by the
    // origin, this gives 115,206.
    desktop.screen.reading = ScreenReading{{{"пропустить", 90, 30, 12, 31, 16}}, 100, 200, 3};
    run();
    EXPECT_EQ(desktop.log.events().front(), "read 100,200 50x40");
    EXPECT_THAT(clicks(), ElementsAre("115 206"));
}

TEST_F(ScanCycle, RegionSnapshotIsTakenEachCycle) {
    state.set_search_region(Region{100, 200, 50, 40});
    // The region is cleared while the first reading is under way, so that reading keeps the old
    // region and the second one takes the whole screen.
    desktop.screen.during_read = [this] { state.set_search_region(std::nullopt); };
    run(2);
    EXPECT_EQ(desktop.log.count_prefix("read 100,200 50x40"), 1u);
    EXPECT_EQ(desktop.log.count_prefix("read whole screen"), 1u);
}

TEST_F(ScanCycle, SettingsAreReadAfterRecognition) {
    show({{"Отмена", 90, 100, 100, 10, 10}});
    // The search text changes during the reading, and the same cycle already looks for the new
    // one.
    desktop.screen.during_read = [this] { desktop.window.set_entries({"отмена", "0.7", "60"}); };
    run();
    EXPECT_THAT(clicks(), ElementsAre("105 105"));
}

TEST_F(ScanCycle, RowsOnTheProgramsOwnWindowArePassedOver) {
    // The right edge is exclusive: the window covers x from 0 to 449. The label's centre at 140,56
    // lies inside and is skipped, while 445 + 10 / 2 = 450 is the first column outside.
    desktop.own_windows.window = Region{0, 0, 450, 720};
    show({{"Текст:", 95, 20, 50, 60, 12},
          {"пропустить", 95, 90, 50, 100, 12},   // the window's own label
          {"пропустить", 95, 445, 700, 10, 10},  // centre 450: just outside
          {"пропустить", 95, 900, 500, 100, 12}});
    run();
    EXPECT_THAT(clicks(), ElementsAre("450 705"));
}

TEST_F(ScanCycle, WorkerEndsAtTheTopOfTheCycleOnly) {
    show({{"пропустить", 90, 100, 100, 10, 10}});
    // Stop during the pause: the pause and the interval are still waited, then no reading.
    desktop.clock.on_sleep = [this](double) { state.running = false; };
    // Called directly, since here the sleep hook stops the worker and not the number of readings.
    find_text(state, 1, desktop.facilities());
    EXPECT_EQ(desktop.log.count_prefix("read"), 1u);
    EXPECT_THAT(desktop.clock.slept, ElementsAre(2.0, 0.7));
}

// Either condition alone is enough to keep the worker from starting a cycle, so each is tried with
// the other one satisfied.
TEST_F(ScanCycle, ReplacedOrStoppedWorkerReadsNothing) {
    state.current_worker = 2;  // a later Start
    find_text(state, 1, desktop.facilities());
    state.current_worker = 1;
    state.running = false;
    find_text(state, 1, desktop.facilities());
    EXPECT_TRUE(desktop.log.events().empty());
}

// The error does not leave find_text: the worker writes it out, posts the error state under its
// own number and ends without sleeping.
TEST_F(ScanCycle, ReadingErrorEndsTheWorkerWithAReport) {
    desktop.screen.fail_reading = true;
    find_text(state, 1, desktop.facilities());
    EXPECT_THAT(
        desktop.log.events(),
        ElementsAre("read whole screen", "error glimmertap: scanning stopped: the engine is gone",
                    "post error state for worker 1"));
}

// The labels and the console line are written before the click is tried, so they stand even when
// it throws. Raising the count comes after, so a click that failed is not counted.
TEST_F(ScanCycle, FailedClickKeepsTheReportsButNotTheCount) {
    show({{"пропустить", 90, 100, 100, 10, 10}});
    desktop.pointer.fail = true;
    find_text(state, 1, desktop.facilities());
    EXPECT_THAT(
        desktop.log.events(),
        ElementsAre("read whole screen", "entries", "post confidence: Распознавание: 90.0%",
                    "post position: Координаты: X=105, Y=105", "post text: Текст: пропустить",
                    "line Найдено: пропустить (90.0%) X=105 Y=105", "click 105 105",
                    "error glimmertap: scanning stopped: no XTEST",
                    "post error state for worker 1"));
    EXPECT_EQ(state.click_count, 0);
}

TEST_F(ScanCycle, ReplacedWorkerEndsOnErrorWithoutTouchingTheWindow) {
    desktop.screen.fail_reading = true;
    // The worker is replaced during the very reading that fails. The error is still written out,
    // but the window now belongs to worker 2 and must not show it.
    desktop.screen.during_read = [this] { state.current_worker = 2; };
    find_text(state, 1, desktop.facilities());
    EXPECT_EQ(desktop.log.count_prefix("error "), 1u);
    EXPECT_EQ(desktop.log.count_prefix("post error"), 0u);
}

// The window shows why scanning stopped in Russian, like everything else in it; standard
// error keeps the English line that reports quote.
TEST_F(ScanCycle, WindowShowsTheReasonInRussian) {
    // Thrown from the hook, the Failure comes out of the reading itself and carries a text for
    // each language.
    desktop.screen.during_read = [] {
        throw scan::Failure("the engine is gone", "движок распознавания пропал");
    };
    find_text(state, 1, desktop.facilities());
    EXPECT_EQ(desktop.log.count_prefix("error glimmertap: scanning stopped: the engine is gone"),
              1u);
    EXPECT_EQ(desktop.window.error_reason, "движок распознавания пропал");
}

// An error without a Russian text of its own is quoted as it is inside a Russian sentence.
TEST_F(ScanCycle, UnforeseenErrorIsToldInRussianWithItsDetails) {
    desktop.screen.fail_reading = true;
    find_text(state, 1, desktop.facilities());
    EXPECT_EQ(desktop.window.error_reason,
              "непредвиденная ошибка: the engine is gone (подробности — в стандартном потоке "
              "ошибок)");
}

// Numbers keep a point as the decimal sign under a locale whose sign is a comma.
TEST(ConsoleLine, UsesAPointUnderARussianLocale) {
    // Copied into a string because a later setlocale call may overwrite the text the pointer
    // refers to.
    const std::string previous_c = std::setlocale(LC_ALL, nullptr);
    const std::locale previous = std::locale();
    // The Russian locale by its name on Linux, or by the Windows C runtime's.
    const char* russian = nullptr;
    for (const char* name : {"ru_RU.UTF-8", "Russian_Russia.1251"}) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            russian = name;
            break;
        }
    }
    // A setlocale call that fails changes nothing, so leaving the test here needs no restoring.
    if (russian == nullptr) {
        GTEST_FAIL() << "the ru_RU.UTF-8 locale is missing (scripts/test generates it)";
    }
    try {
        std::locale::global(std::locale(russian));
    } catch (const std::runtime_error&) {
        // The C++ library of the Windows build knows no locale but "C": its numbers cannot
        // take a comma.
    }
    std::setlocale(LC_ALL, russian);
    char probe[16];
    // Proves that the comma is really in force; otherwise the checks below would pass without
    // testing anything.
    std::snprintf(probe, sizeof probe, "%.1f", 87.5);
    EXPECT_STREQ(probe, "87,5") << "the locale should use a comma";
    EXPECT_EQ(found_line("пропустить", 87.46, 1234, 56), "Найдено: пропустить (87.5%) X=1234 Y=56");
    // Locales may also group thousands, so a large number must come out without separators.
    EXPECT_EQ(format_one_decimal(1234567.0), "1234567.0");
    // Setting a named global C++ locale also sets the C locale, so the C locale is restored last.
    std::locale::global(previous);
    std::setlocale(LC_ALL, previous_c.c_str());
}

TEST(ConsoleLine, AlwaysShowsOneDigitAfterThePoint) {
    EXPECT_EQ(format_one_decimal(87.0), "87.0");
    EXPECT_EQ(format_one_decimal(0.0), "0.0");
    EXPECT_EQ(format_one_decimal(100.0), "100.0");
    EXPECT_EQ(format_one_decimal(96.541679), "96.5");
    // Rounding can show 60.0 for a confidence that a threshold of 60 still turns away.
    EXPECT_EQ(format_one_decimal(59.95), "60.0");
}

}  // namespace
}  // namespace scan
