// The control window in this process, with fake workers: its widgets, texts and commands.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <thread>

#include "control_window.h"
#include "support/fake_worker_window.h"
#include "support/widgets.h"

namespace {

using testing_support::widget;

using testing::ElementsAre;
using testing_support::EventLog;
using testing_support::patience_ms;
using testing_support::WorkerDesktop;

// Keeps workers from running unless a test asks for them: with run_workers false a start is still
// noted in `launched`, but nothing scans, so what the labels show comes from the window's own
// commands. A test that needs a scanning worker sets run_workers, and prepare_desktop for what the
// worker will read, before it calls start_program.
class ControlWindowTest : public testing_support::FakeWorkerWindow {
  protected:
    void SetUp() override {
        // Set ahead of the base SetUp, so that whatever the base prepares already finds the
        // workers off.
        run_workers = false;
        FakeWorkerWindow::SetUp();
    }

    // QColor::name() gives a lower-case "#rrggbb", the form the tests compare with. The colour
    // comes from the label's palette, so it tells what was set on the label, not which pixels were
    // drawn.
    static QString colour_of(const QLabel* label) {
        return label->palette().color(QPalette::WindowText).name();
    }
};

// Nothing is pressed or typed before these checks, so they pin what the window is built with.
// Later tests expect the same stopped status after Stop and the same region text after its reset.
TEST_F(ControlWindowTest, StartsStoppedWithItsDefaults) {
    EXPECT_EQ(window->windowTitle(), "Glimmertap");
    EXPECT_EQ(window->size(), QSize(450, 720));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());  // not resizable
    EXPECT_EQ(widget<QLabel>(*window, "status_label")->text(), "Статус: остановлена");
    EXPECT_EQ(colour_of(widget<QLabel>(*window, "status_label")), "#ff0000");
    EXPECT_EQ(widget<QLabel>(*window, "text_label")->text(), "Текст: не найден");
    EXPECT_EQ(widget<QLabel>(*window, "confidence_label")->text(), "Распознавание: 0%");
    EXPECT_EQ(widget<QLabel>(*window, "position_label")->text(), "Координаты: —");
    EXPECT_EQ(widget<QLabel>(*window, "count_label")->text(), "Кликов: 0");
    EXPECT_EQ(widget<QLabel>(*window, "search_label")->text(), "Искомый текст:");
    EXPECT_EQ(widget<QCheckBox>(*window, "hide_field_check")->text(), "Скрыть поле");
    EXPECT_FALSE(widget<QCheckBox>(*window, "hide_field_check")->isChecked());
    EXPECT_EQ(widget<QLineEdit>(*window, "search_entry")->text(), "пропустить");
    EXPECT_EQ(widget<QLabel>(*window, "interval_label")->text(), "Интервал проверки, секунд:");
    EXPECT_EQ(widget<QLineEdit>(*window, "interval_entry")->text(), "0.7");
    EXPECT_EQ(widget<QLabel>(*window, "threshold_label")->text(), "Порог распознавания (%):");
    EXPECT_EQ(widget<QLineEdit>(*window, "threshold_entry")->text(), "60");
    EXPECT_EQ(widget<QLabel>(*window, "region_label")->text(), "Область: весь экран");
    EXPECT_EQ(colour_of(widget<QLabel>(*window, "region_label")), "#000000");
    EXPECT_EQ(widget<QPushButton>(*window, "select_region_button")->text(), "▣ Выбрать область");
    EXPECT_EQ(widget<QPushButton>(*window, "reset_region_button")->text(), "↺ Сбросить область");
    EXPECT_EQ(widget<QPushButton>(*window, "start_button")->text(), "▶ Запустить");
    EXPECT_EQ(widget<QPushButton>(*window, "stop_button")->text(), "■ Остановить");
    EXPECT_EQ(widget<QPushButton>(*window, "reset_button")->text(), "↻ Сбросить счётчик");
    EXPECT_TRUE(widget<QPushButton>(*window, "start_button")->isEnabled());
    EXPECT_FALSE(widget<QPushButton>(*window, "stop_button")->isEnabled());
    EXPECT_FALSE(state->running);
    // Building the window must not launch a worker by itself.
    EXPECT_TRUE(launched.empty());
}

// Walks the widgets from top to bottom and compares each with the one before, so a new widget in
// the column needs its name at the right place in the list.
TEST_F(ControlWindowTest, WidgetsAreNamedAndStackedInOrder) {
    const std::vector<const char*> order{
        "title_label",    "status_label",         "text_label",          "confidence_label",
        "position_label", "count_label",          "search_label",        "search_entry",
        "interval_label", "interval_entry",       "threshold_label",     "threshold_entry",
        "region_label",   "select_region_button", "reset_region_button", "start_button",
        "stop_button",    "reset_button"};
    // Below any real row, so the first widget passes even at the very top of the window.
    int previous_bottom = -1;
    for (const char* name : order) {
        const auto* widget = window->findChild<QWidget*>(name);
        // Ends the test at a missing name, since the next line uses the pointer.
        ASSERT_NE(widget, nullptr) << name;
        // Some widgets may sit inside nested frames, where pos() is relative to the parent;
        // mapping to the window gives them one common scale.
        const QRect box(widget->mapTo(window, QPoint(0, 0)), widget->size());
        // QRect::bottom() is the last row inside the box: a widget at top 0 and 30 high has bottom
        // 29, and one placed right under it starts at 30.
        EXPECT_GE(box.top(), previous_bottom) << name;
        EXPECT_LE(box.bottom(), 720) << name;
        // 225 is half the window's width of 450. The search label shares its row with the check
        // box, so it may sit up to 120 pixels off centre, while the others get one pixel for
        // rounding.
        EXPECT_NEAR(box.center().x(), 225, name == std::string("search_label") ? 120 : 1) << name;
        previous_bottom = box.bottom();
    }
    // These are checked for presence alone: the check box shares a row with the search label, so
    // the strict top to bottom order above does not fit it.
    for (const char* name : {"search_container", "search_top_frame", "hide_field_check"}) {
        EXPECT_NE(window->findChild<QWidget*>(name), nullptr) << name;
    }
    // The check box sits to the right of its label, on the same row.
    EXPECT_GT(widget<QCheckBox>(*window, "hide_field_check")->x(),
              widget<QLabel>(*window, "search_label")->x());
}

// Point sizes are read from the fonts the widgets ask for, which do not depend on the fonts
// installed. The width check allows 10 pixels because an entry's frame and margins do not grow
// with its characters: an interval entry 130 wide gives 130 * 25 / 15 = 216 in whole numbers, so
// the search entry must be wider than 206.
TEST_F(ControlWindowTest, FontsAndSizesFollowTheDesign) {
    // QFontInfo tells the font really used, not the one asked for, hence the two families
    // accepted: a system without Arial commonly substitutes Liberation Sans.
    const QFontInfo title(widget<QLabel>(*window, "title_label")->font());
    EXPECT_TRUE(title.family() == "Arial" || title.family() == "Liberation Sans")
        << title.family().toStdString();
    EXPECT_TRUE(title.bold());
    EXPECT_EQ(widget<QLabel>(*window, "title_label")->font().pointSize(), 20);
    EXPECT_EQ(widget<QLabel>(*window, "status_label")->font().pointSize(), 12);
    EXPECT_EQ(widget<QLabel>(*window, "count_label")->font().pointSize(), 11);
    EXPECT_EQ(widget<QLabel>(*window, "search_label")->font().pointSize(), 10);
    EXPECT_EQ(widget<QCheckBox>(*window, "hide_field_check")->font().pointSize(), 9);
    EXPECT_EQ(widget<QLineEdit>(*window, "search_entry")->alignment(), Qt::AlignCenter);
    EXPECT_EQ(widget<QLineEdit>(*window, "interval_entry")->alignment(), Qt::AlignCenter);
    // 25 and 15 characters wide; all buttons alike, two lines high.
    EXPECT_GT(widget<QLineEdit>(*window, "search_entry")->width(),
              widget<QLineEdit>(*window, "interval_entry")->width() * 25 / 15 - 10);
    EXPECT_EQ(widget<QLineEdit>(*window, "threshold_entry")->width(),
              widget<QLineEdit>(*window, "interval_entry")->width());
    EXPECT_EQ(widget<QPushButton>(*window, "start_button")->size(),
              widget<QPushButton>(*window, "reset_button")->size());
    EXPECT_GE(widget<QPushButton>(*window, "start_button")->height(),
              2 * widget<QPushButton>(*window, "start_button")->fontMetrics().lineSpacing());
}

// With no worker running, the state, buttons and label can change only through the commands, so
// each check directly after a click needs no waiting.
TEST_F(ControlWindowTest, StartAndStopSwitchStateAndButtons) {
    QTest::mouseClick(widget<QPushButton>(*window, "start_button"), Qt::LeftButton);
    EXPECT_TRUE(state->running);
    EXPECT_EQ(widget<QLabel>(*window, "status_label")->text(), "Статус: работает");
    EXPECT_EQ(colour_of(widget<QLabel>(*window, "status_label")), "#008000");
    EXPECT_FALSE(widget<QPushButton>(*window, "start_button")->isEnabled());
    EXPECT_TRUE(widget<QPushButton>(*window, "stop_button")->isEnabled());
    // Worker numbers start at 1, and the state holds the number of the latest one; this is how a
    // replaced worker is told from the current one.
    EXPECT_THAT(launched, ElementsAre(1u));
    EXPECT_EQ(state->current_worker, 1u);

    // A second Start: the button is disabled, and the command itself does nothing.
    QTest::mouseClick(widget<QPushButton>(*window, "start_button"), Qt::LeftButton);
    // Called directly because the disabled button swallows the click: this reaches the guard in
    // the command itself, and a second entry in `launched` would show it missing.
    window->controller().start_program();
    EXPECT_THAT(launched, ElementsAre(1u));

    QTest::mouseClick(widget<QPushButton>(*window, "stop_button"), Qt::LeftButton);
    EXPECT_FALSE(state->running);
    EXPECT_EQ(widget<QLabel>(*window, "status_label")->text(), "Статус: остановлена");
    EXPECT_EQ(colour_of(widget<QLabel>(*window, "status_label")), "#ff0000");
    EXPECT_TRUE(widget<QPushButton>(*window, "start_button")->isEnabled());
    EXPECT_FALSE(widget<QPushButton>(*window, "stop_button")->isEnabled());
}

// A quick Stop and Start must not revive the first worker, although the program counts as running
// again by the time that worker next looks.
TEST_F(ControlWindowTest, StopThenStartLeavesOneWorkerScanning) {
    run_workers = true;
    window->controller().start_program();
    // Waits until the first worker has really read the screen; stopped earlier, it might end
    // without having scanned, and the test would show little.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads().at(0) > 0; }, patience_ms));
    window->controller().stop_program();
    window->controller().start_program();
    // Each launched worker gets its own desktop, so index 0 is the old worker's log and index 1
    // the new one's.
    ASSERT_EQ(desktops.size(), 2u);
    // The old worker ends (a reading begun before Stop may still finish); the new one reads
    // on, twice at least, and the old one never again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktops[0]->worker_ended.load(); }, patience_ms))
        << "the old worker still scans";
    // Taken only after the old worker has ended, so a reading that was under way at Stop is
    // already counted and the number must stay fixed from here on.
    const auto old_reads = desktops[0]->log.count_prefix("read");
    const auto new_reads = desktops[1]->log.count_prefix("read");
    // Two further readings give the old worker time in which a wrong extra reading would show up
    // in its log.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return desktops[1]->log.count_prefix("read") >= new_reads + 2; }, patience_ms));
    EXPECT_EQ(desktops[0]->log.count_prefix("read"), old_reads) << "the old worker still scans";
    EXPECT_FALSE(desktops[1]->worker_ended);
}

// Follows one found word from the fake screen to the labels. The fields after the text are the
// confidence, then x, y, width and height, so the click goes to the centre: 1000 + 40 / 2 = 1020
// and 500 + 10 / 2 = 505.
TEST_F(ControlWindowTest, WorkerPostsReachTheLabelsInOrder) {
    run_workers = true;
    prepare_desktop = [](WorkerDesktop& desktop) {
        desktop.screen.reading.data = {{"Пропустить", 91.25, 1000, 500, 40, 10}};
    };
    window->controller().start_program();
    // qWaitFor keeps the event loop turning while it polls, so posts from the worker can be
    // handled in the meantime.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->click_count > 0; }, patience_ms));
    window->controller().stop_program();
    // Once the worker is joined no new post can arrive, so applying those still queued brings the
    // labels to their final values. In the other order, a last post could come after the check.
    join_workers();
    apply_posts();
    // The screen had a capital letter; the label shows the word in lower case.
    EXPECT_EQ(widget<QLabel>(*window, "text_label")->text(), "Текст: пропустить");
    // 91.25 lies exactly halfway and is exact in binary; with one decimal, the tie is expected to
    // go to the even digit, 91.2.
    EXPECT_EQ(widget<QLabel>(*window, "confidence_label")->text(), "Распознавание: 91.2%");
    EXPECT_EQ(widget<QLabel>(*window, "position_label")->text(), "Координаты: X=1020, Y=505");
    // How many cycles fit in before Stop depends on timing, so the label is compared with the
    // state's own count and not with a fixed number.
    EXPECT_EQ(widget<QLabel>(*window, "count_label")->text(),
              QString("Кликов: %1").arg(static_cast<qlonglong>(state->click_count)));
    EXPECT_GT(state->click_count, 0);
}

// Resets the counter between two cycles of a live worker. The gate on the readings makes this
// repeatable: the worker is stopped at a known point, and then let through for exactly one cycle.
TEST_F(ControlWindowTest, ResetCounterWhileScanning) {
    run_workers = true;
    prepare_desktop = [](WorkerDesktop& desktop) {
        desktop.screen.reading.data = {{"пропустить", 90, 1000, 500, 40, 10}};
    };
    window->controller().start_program();
    // Waits for the label rather than the state's count, so at least one post has gone all the way
    // to the window.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return widget<QLabel>(*window, "count_label")->text() != "Кликов: 0"; },
        patience_ms));
    // Held before its next reading, the worker has posted all of its cycles so far.
    auto& readings = desktops[0]->readings;
    // No further reading is let through; holds() counts how often the worker has come to the gate
    // and had to wait.
    readings.allow(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return readings.holds() == 1; }, patience_ms));
    // Posts queued before the reset are applied first, or one of them could write an old count
    // over the zero.
    apply_posts();
    QTest::mouseClick(widget<QPushButton>(*window, "reset_button"), Qt::LeftButton);
    EXPECT_EQ(widget<QLabel>(*window, "count_label")->text(), "Кликов: 0");
    EXPECT_EQ(console_log->count_prefix("line Счётчик сброшен"), 1u);
    EXPECT_TRUE(state->running);
    // The next click counts from 1 again: one more cycle, and the worker is held again.
    readings.allow(1);
    // The second hold means the single allowed cycle is complete, with its click and posts. An
    // ungated worker could already have counted to 2 or more here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readings.holds() == 2; }, patience_ms));
    apply_posts();
    EXPECT_EQ(widget<QLabel>(*window, "count_label")->text(), "Кликов: 1");
}

// The labels are filled by hand and no worker runs, so a changed text could only come from one of
// the three commands below.
TEST_F(ControlWindowTest, StopAndResetKeepTheFoundLabels) {
    widget<QLabel>(*window, "text_label")->setText("Текст: пропустить");
    widget<QLabel>(*window, "confidence_label")->setText("Распознавание: 88.0%");
    widget<QLabel>(*window, "position_label")->setText("Координаты: X=1, Y=2");
    window->controller().start_program();
    window->controller().stop_program();
    window->controller().reset_counter();
    EXPECT_EQ(widget<QLabel>(*window, "text_label")->text(), "Текст: пропустить");
    EXPECT_EQ(widget<QLabel>(*window, "confidence_label")->text(), "Распознавание: 88.0%");
    EXPECT_EQ(widget<QLabel>(*window, "position_label")->text(), "Координаты: X=1, Y=2");
}

TEST_F(ControlWindowTest, HidingTheFieldKeepsItsTextAndPlace) {
    widget<QLineEdit>(*window, "search_entry")->setText("далее");
    // Both heights are taken before hiding, to tell afterwards that the rows below moved up and
    // later came back to the same pixel.
    const int entry_y = widget<QLineEdit>(*window, "search_entry")->mapTo(window, QPoint(0, 0)).y();
    const int interval_y =
        widget<QLabel>(*window, "interval_label")->mapTo(window, QPoint(0, 0)).y();
    // Aims at the box near the left edge: a check box reacts only over its box and text, and the
    // default click at the widget's centre may miss both if the widget is wider.
    QTest::mouseClick(widget<QCheckBox>(*window, "hide_field_check"), Qt::LeftButton, {},
                      QPoint(5, widget<QCheckBox>(*window, "hide_field_check")->height() / 2));
    ASSERT_TRUE(window->hide_field_var);
    EXPECT_FALSE(widget<QLineEdit>(*window, "search_entry")->isVisible());
    // Measured anew at each poll, as the label moves only when the layout has run.
    const auto interval_label_y = [&] {
        return widget<QLabel>(*window, "interval_label")->mapTo(window, QPoint(0, 0)).y();
    };
    // The layout follows at its next turn of the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return interval_label_y() < interval_y; }, patience_ms));

    QTest::mouseClick(widget<QCheckBox>(*window, "hide_field_check"), Qt::LeftButton, {},
                      QPoint(5, widget<QCheckBox>(*window, "hide_field_check")->height() / 2));
    ASSERT_FALSE(window->hide_field_var);
    EXPECT_TRUE(widget<QLineEdit>(*window, "search_entry")->isVisible());
    // Equal, not merely lower than before: hiding and showing must not leave extra space or lose
    // any.
    EXPECT_TRUE(QTest::qWaitFor([&] { return interval_label_y() == interval_y; }, patience_ms));
    EXPECT_EQ(widget<QLineEdit>(*window, "search_entry")->text(), "далее");
    EXPECT_EQ(widget<QLineEdit>(*window, "search_entry")->mapTo(window, QPoint(0, 0)).y(), entry_y);
}

// The fake screen holds only "Далее", which the default search text would not match. A click
// therefore proves that the text typed in the entry is still used once the entry is hidden, and
// that letter case does not matter.
TEST_F(ControlWindowTest, HiddenFieldStillGivesTheSearchText) {
    run_workers = true;
    prepare_desktop = [](WorkerDesktop& desktop) {
        desktop.screen.reading.data = {{"Далее", 90, 1000, 500, 40, 10}};
    };
    widget<QLineEdit>(*window, "search_entry")->setText("далее");
    widget<QCheckBox>(*window, "hide_field_check")->setChecked(true);
    window->controller().start_program();
    EXPECT_TRUE(QTest::qWaitFor([&] { return state->click_count > 0; }, patience_ms));
}

// Each entry holds something awkward: an interval that is no number, and a threshold and a search
// text with spaces around them, the latter in capitals. Of the two words, the one at 74 is higher
// on the screen and would come first in reading order, but it is below the threshold of 75. The
// one at 76 is clicked at its centre, 1300 + 10 / 2 = 1305 and 300 + 10 / 2 = 305. With the
// default threshold of 60 the first would have passed too.
TEST_F(ControlWindowTest, WorkerReadsWhatTheEntriesHoldNow) {
    run_workers = true;
    prepare_desktop = [](WorkerDesktop& desktop) {
        desktop.screen.reading.data = {{"далее", 74, 1000, 100, 10, 10},
                                       {"далее", 76, 1300, 300, 10, 10}};
    };
    widget<QLineEdit>(*window, "interval_entry")->setText("abc");
    widget<QLineEdit>(*window, "threshold_entry")->setText("  75 ");
    widget<QLineEdit>(*window, "search_entry")->setText("  ДАЛЕЕ ");
    window->controller().start_program();
    EXPECT_TRUE(QTest::qWaitFor([&] { return state->click_count > 0; }, patience_ms));
    window->controller().stop_program();
    // The log and the clock are written by the worker, so they are read only after it has ended.
    join_workers();
    // Equal counts mean that every click in the log went to this point, however many cycles ran.
    EXPECT_EQ(desktops[0]->log.count_prefix("click 1305 305"),
              desktops[0]->log.count_prefix("click"));
    EXPECT_EQ(desktops[0]->clock.slept.at(1), 0.7);  // after the pause, the fallback interval
    // The entries keep what was typed; the fallbacks live only inside the worker.
    EXPECT_EQ(widget<QLineEdit>(*window, "interval_entry")->text(), "abc");
    EXPECT_EQ(widget<QLineEdit>(*window, "threshold_entry")->text(), "  75 ");
}

TEST_F(ControlWindowTest, ErrorInTheWorkerShowsTheErrorState) {
    run_workers = true;
    // Makes the worker's reading of the screen fail, which must end the run without a Stop from
    // the user.
    prepare_desktop = [](WorkerDesktop& desktop) { desktop.screen.fail_reading = true; };
    window->controller().start_program();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !state->running; }, patience_ms));
    // The state may show the end before the window has handled the worker's post, so the queue is
    // emptied before the labels are checked.
    apply_posts();
    EXPECT_EQ(widget<QLabel>(*window, "status_label")->text(), "Статус: ошибка");
    EXPECT_EQ(colour_of(widget<QLabel>(*window, "status_label")), "#ff0000");
    EXPECT_TRUE(widget<QPushButton>(*window, "start_button")->isEnabled());
    EXPECT_FALSE(widget<QPushButton>(*window, "stop_button")->isEnabled());
    // The reason, as standard error has it, for a user who started the program from a menu.
    EXPECT_THAT(widget<QLabel>(*window, "status_label")->toolTip().toStdString(),
                testing::HasSubstr("the engine is gone"));

    // The second worker's desktop is left as it is by default, so its readings are not made to
    // fail.
    prepare_desktop = nullptr;
    QTest::mouseClick(widget<QPushButton>(*window, "start_button"), Qt::LeftButton);
    // The new start gets the next number, 2, and must clear both the error text and its tooltip.
    EXPECT_THAT(launched, ElementsAre(1u, 2u));
    EXPECT_EQ(widget<QLabel>(*window, "status_label")->text(), "Статус: работает");
    EXPECT_TRUE(widget<QLabel>(*window, "status_label")->toolTip().isEmpty());
}

// Words on the screen are anyone's: a page may show markup, and the window shows it as text.
TEST_F(ControlWindowTest, ScreenTextIsShownAsItIs) {
    run_workers = true;
    prepare_desktop = [](WorkerDesktop& desktop) {
        // The search word is only a part of this text, and that is enough for a click. The tags
        // and the "&lt;" would both disappear if the label took the text as rich text.
        desktop.screen.reading.data = {{"<b>пропустить</b>&lt;", 91.25, 1000, 500, 40, 10}};
    };
    window->controller().start_program();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->click_count > 0; }, patience_ms));
    window->controller().stop_program();
    join_workers();
    apply_posts();
    const QString shown = "Текст: <b>пропустить</b>&lt;";
    // text() returns the string as set, whether or not the label treats it as markup, so this
    // alone does not settle how it is drawn; the size comparison below does.
    EXPECT_EQ(widget<QLabel>(*window, "text_label")->text(), shown);
    // Laid out as plain text would be: markup would be bold and shorter.
    QLabel plain;
    plain.setTextFormat(Qt::PlainText);
    // The same font on both labels, so that a difference in size can only come from how the text
    // is interpreted.
    plain.setFont(widget<QLabel>(*window, "text_label")->font());
    plain.setText(shown);
    EXPECT_EQ(widget<QLabel>(*window, "text_label")->sizeHint(), plain.sizeHint());
}

// Worker 1 is stopped and worker 2 started, then an error arrives under the old number. It must be
// ignored because the current worker is 2; otherwise a late failure would stop a healthy run.
TEST_F(ControlWindowTest, LateErrorOfAReplacedWorkerChangesNothing) {
    window->controller().start_program();
    window->controller().stop_program();
    window->controller().start_program();
    window->controller().worker_failed(1, "the engine is gone");
    EXPECT_TRUE(state->running);
    EXPECT_EQ(widget<QLabel>(*window, "status_label")->text(), "Статус: работает");
}

TEST_F(ControlWindowTest, ResetRegionShowsTheWholeScreen) {
    // The region is put straight into the state and the label, in place of a drag on the overlay,
    // so both have something to lose when the button is pressed.
    state->set_search_region(scan::Region{1, 2, 30, 40});
    set_label(widget<QLabel>(*window, "region_label"), "Область: X=1 Y=2 W=30 H=40", green_colour);
    QTest::mouseClick(widget<QPushButton>(*window, "reset_region_button"), Qt::LeftButton);
    EXPECT_FALSE(state->search_region().has_value());
    EXPECT_EQ(widget<QLabel>(*window, "region_label")->text(), "Область: весь экран");
    EXPECT_EQ(colour_of(widget<QLabel>(*window, "region_label")), "#000000");
}

// Closing the window must stop the scan and still let the worker finish on its own time, with
// posts that now have no window to reach.
TEST_F(ControlWindowTest, CloseWhileScanningDropsLaterPosts) {
    run_workers = true;
    prepare_desktop = [](WorkerDesktop& desktop) {
        desktop.screen.reading.data = {{"пропустить", 90, 1000, 500, 40, 10}};
    };
    window->controller().start_program();
    // Scanning and posting, with more posts to come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->click_count > 0; }, patience_ms));
    // Closing clears the running flag at once, before the window object itself is deleted.
    window->close();
    EXPECT_FALSE(state->running);
    // The worker may still post while the window goes away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // `window` is a guarded pointer that turns null when its object is deleted, so this shows that
    // the window is really gone and not just hidden.
    EXPECT_TRUE(window.isNull());
    join_workers();
    // Runs whatever the worker posted up to its end, now that the window no longer exists: those
    // posts must be dropped without touching it.
    apply_posts();
}

}  // namespace
