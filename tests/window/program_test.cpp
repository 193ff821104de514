// The whole program as a user runs it: the real binary, engine, capture and XTEST clicks,
// on the test's private display, next to a scene window that records the clicks it gets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QTest>

#include <thread>

#include "control_window.h"
#include "program_process.h"
#include "support/found_line.h"
#include "support/process_usage.h"
#include "support/scene_process.h"
#include "support/waiting.h"

namespace testing_support {
namespace {

class DesktopProgram : public testing::Test {
  protected:
    // A word to find, well away from the program's window at the top left.
    SceneProcess scene{{"--text", "700,300,24,Отмена", "--text", "1100,640,24,Пропустить"}};
    ProgramProcess program;

    FoundLine next_click() {
        const auto line = program.process().wait_for_prefix("Найдено:", patience);
        if (!line) {
            ADD_FAILURE() << "no click; standard error: " << program.process().error_output();
            return {};
        }
        const auto found = parse_found(*line);
        EXPECT_TRUE(found.has_value()) << *line;
        return found.value_or(FoundLine{});
    }
};

TEST_F(DesktopProgram, StartClicksTheWordsCentreAndShowsIt) {
    EXPECT_TRUE(program.label_shows("status_label", "Статус: остановлена", red_colour));
    EXPECT_FALSE(program.label_shows("status_label", "Статус: остановлена", green_colour));
    EXPECT_FALSE(program.label_shows("status_label", "Статус: работает", red_colour));
    program.press("start_button");
    const FoundLine found = next_click();
    EXPECT_EQ(found.text, "пропустить");
    const auto presses = scene.presses(1, patience);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].x, found.x);
    EXPECT_EQ(presses[0].y, found.y);
    // The count first: it shows 1 only until the next click, a pause and an interval later.
    EXPECT_TRUE(program.wait_for_label("count_label", "Кликов: 1"));
    const Box word = scene.word("Пропустить");
    EXPECT_NEAR(found.x, word.centre_x(), 2);
    EXPECT_NEAR(found.y, word.centre_y(), 2);

    EXPECT_TRUE(program.wait_for_label("status_label", "Статус: работает", green_colour));
    EXPECT_TRUE(program.wait_for_label("text_label", "Текст: пропустить"));
    EXPECT_TRUE(program.wait_for_label(
        "confidence_label", QString::fromStdString("Распознавание: " + found.confidence + "%")));
    EXPECT_TRUE(program.wait_for_label(
        "position_label", QString("Координаты: X=%1, Y=%2").arg(found.x).arg(found.y)));

    // The window now shows the word too; the next click still goes to the scene.
    const FoundLine second = next_click();
    EXPECT_EQ(second.x, found.x);
    EXPECT_EQ(second.y, found.y);
    EXPECT_TRUE(program.wait_for_label("count_label", "Кликов: 2"));
}

TEST_F(DesktopProgram, StopEndsClickingAfterTheCycleUnderWay) {
    const pid_t pid = program.process().pid();
    const std::set<pid_t> before_start = thread_ids(pid);
    program.press("start_button");
    next_click();
    const std::set<pid_t> worker = threads_begun_since(pid, before_start);
    ASSERT_FALSE(worker.empty());
    program.press("stop_button");
    EXPECT_TRUE(program.wait_for_label("status_label", "Статус: остановлена", red_colour));
    // The worker is in its pause after the click, or, on a slow machine, already in the next
    // cycle, which still finishes with its click; then it ends, and nothing clicks after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return threads_ended(pid, worker); }, patience_ms))
        << "the worker did not end";
    program.process().drain();
    const std::size_t clicks = count_found(program.process().lines());
    EXPECT_LE(clicks, 2u);
    EXPECT_EQ(scene.presses(clicks, patience).size(), clicks);
}

TEST_F(DesktopProgram, StopThenStartAtOnceLeavesOneWorkerClicking) {
    const pid_t pid = program.process().pid();
    const std::set<pid_t> before_start = thread_ids(pid);
    program.press("start_button");
    next_click();
    const std::set<pid_t> first = threads_begun_since(pid, before_start);
    ASSERT_FALSE(first.empty());
    program.press("stop_button");
    program.press("start_button");
    // The first worker ends (a cycle under way may still click); one worker clicks on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return threads_ended(pid, first); }, patience_ms))
        << "the first worker did not end";
    program.process().drain();
    next_click();
    next_click();
    EXPECT_EQ(threads_begun_since(pid, before_start).size(), 1u) << "two workers clicking";
}

TEST_F(DesktopProgram, ResetCounterWhileScanning) {
    // Each count shows until the next click: with a long interval, long enough to be seen
    // on a busy machine too.
    program.type_into("interval_entry", "10");
    program.press("start_button");
    next_click();
    EXPECT_TRUE(program.wait_for_label("count_label", "Кликов: 1"));
    program.press("reset_button");
    EXPECT_TRUE(program.process().wait_for_line(
        [](const std::string& line) { return line == "Счётчик сброшен"; }, patience));
    EXPECT_TRUE(program.wait_for_label("count_label", "Кликов: 0", nullptr));
    next_click();
    EXPECT_TRUE(program.wait_for_label("count_label", "Кликов: 1"));
}

TEST_F(DesktopProgram, HiddenFieldKeepsClicking) {
    program.press("start_button");
    next_click();
    program.press("hide_field_check");
    next_click();
    next_click();
    EXPECT_EQ(scene.presses(3, patience).size(), 3u);
}

TEST_F(DesktopProgram, CloseWhileScanningEndsAtOnce) {
    program.press("start_button");
    next_click();  // the worker is in its 2-second pause
    const auto asked = std::chrono::steady_clock::now();
    program.request_close();
    const auto code = program.process().wait(patience);
    ASSERT_TRUE(code.has_value()) << "still running";
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
    EXPECT_EQ(*code, 0) << program.process().error_output();
}

// A window of the program shows the word it looks for; only where such a window is what
// the screen shows is a word passed over.
TEST(DesktopOwnWindows, WordOfAWindowLyingOverTheProgramsWindowIsClicked) {
    ProgramProcess program;
    program.press("start_button");
    ASSERT_TRUE(program.wait_for_label("status_label", "Статус: работает", green_colour));
    // Made after the program's window, on top of it: the word lies where the program's
    // window is, but the program's window is not what shows there.
    const QPoint at = program.origin() + QPoint(100, 300);
    SceneProcess scene({"--on-top", "yes", "--text",
                        std::to_string(at.x()) + "," + std::to_string(at.y()) + ",24,Пропустить"});
    const Box word = scene.word("Пропустить");
    // A reading made while the scene was still appearing may have seen the program's own
    // window there, and a click meant for it lands on the scene: the word's click follows.
    bool clicked = false;
    for (std::size_t count = 1; count <= 3 && !clicked; ++count) {
        const auto presses = scene.presses(count, 20s);
        ASSERT_EQ(presses.size(), count) << program.process().error_output();
        clicked = std::abs(presses.back().x - word.centre_x()) <= 2 &&
                  std::abs(presses.back().y - word.centre_y()) <= 2;
    }
    EXPECT_TRUE(clicked) << "the word over the program's window was never clicked";
}

TEST(DesktopOwnWindows, TwoCopiesOfTheProgramClickOnlyTheTarget) {
    SceneProcess scene({"--text", "1100,640,24,Пропустить"});
    const Box word = scene.word("Пропустить");
    ProgramProcess first;
    ProgramProcess second;
    second.move_to({600, 0});
    // Each Start taken before the next click goes to the other copy (a window manager gives
    // that one the focus on the way).
    first.press("start_button");
    ASSERT_TRUE(first.wait_for_label("status_label", "Статус: работает", green_colour));
    second.press("start_button");
    ASSERT_TRUE(second.wait_for_label("status_label", "Статус: работает", green_colour));
    // Both windows show "Текст: пропустить" after their first clicks.
    scene.presses(6, patience);
    for (ProgramProcess* program : {&first, &second}) {
        program->process().drain();
        int found = 0;
        for (const std::string& line : program->process().lines()) {
            if (const auto click = parse_found(line)) {
                ++found;
                EXPECT_NEAR(click->x, word.centre_x(), 2) << line;
                EXPECT_NEAR(click->y, word.centre_y(), 2) << line;
            }
        }
        EXPECT_GE(found, 2);
    }
}

// The program's users run a Russian locale, whose decimal sign is a comma, and some set
// only the numeric category to another language's. Found lines and labels keep the point.
struct LocaleCase {
    const char* name;
    std::map<std::string, std::optional<std::string>> environment;
    friend void PrintTo(const LocaleCase& locale, std::ostream* out) { *out << locale.name; }
};

class DesktopProgramLocale : public testing::TestWithParam<LocaleCase> {};

TEST_P(DesktopProgramLocale, ClicksTheWordAndShowsNumbersWithAPoint) {
    SceneProcess scene({"--text", "1100,640,24,Пропустить"});
    ProgramProcess program(GetParam().environment);
    program.press("start_button");
    const auto line = program.process().wait_for_prefix("Найдено:", 20s);
    ASSERT_TRUE(line.has_value()) << program.process().error_output();
    const auto found = parse_found(*line);
    ASSERT_TRUE(found.has_value()) << *line;
    EXPECT_EQ(found->text, "пропустить");
    const auto presses = scene.presses(1, patience);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].x, found->x);
    EXPECT_EQ(presses[0].y, found->y);
    EXPECT_TRUE(program.wait_for_label(
        "confidence_label", QString::fromStdString("Распознавание: " + found->confidence + "%")));
    EXPECT_TRUE(program.wait_for_label("status_label", "Статус: работает", green_colour));
}

INSTANTIATE_TEST_SUITE_P(Locales, DesktopProgramLocale,
                         testing::Values(LocaleCase{"russian",
                                                    {{"LANG", "ru_RU.UTF-8"},
                                                     {"LC_ALL", "ru_RU.UTF-8"},
                                                     {"LANGUAGE", std::nullopt},
                                                     {"LC_NUMERIC", std::nullopt}}},
                                         LocaleCase{"german_numbers_only",
                                                    {{"LANG", std::nullopt},
                                                     {"LC_ALL", std::nullopt},
                                                     {"LANGUAGE", std::nullopt},
                                                     {"LC_NUMERIC", "de_DE.UTF-8"}}}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace testing_support
