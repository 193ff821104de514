/*
 * Runs the scanning worker: each cycle reads the screen, then the window's settings, and clicks at
 * most one matching word. The loop passes its state and facilities to a cycle, which reports
 * through them and signals trouble by throwing. A stop is noticed only between cycles, so a cycle
 * under way first goes through its pauses.
 */
#include "scan/find_text.h"

#include <charconv>
#include <exception>

#include "scan/failure.h"
#include "scan/settings.h"
#include "scan/text.h"

namespace scan {
namespace {

// One cycle after the top-of-cycle check. Returns normally or throws.
void run_cycle(RunState& state, const ScanFacilities& f) {
    const std::optional<Region> region = state.search_region();
    const ScreenReading reading = f.screen.read_screen(region);

    // The settings are read after recognition, so an edit made meanwhile already counts.
    const EntryTexts entries = f.window.read_entries();
    const double interval = read_interval(entries.interval);
    const double threshold = read_threshold(entries.threshold);
    const std::string search_text = fold_text(entries.search_text);

    // With nothing to look for the cycle ends early, but still sleeps, so that the loop does not
    // spin.
    if (search_text.empty()) {
        f.window.post_label(Label::text, "Текст: не указан");
        f.clock.sleep_for(interval);
        return;
    }

    // Stays false too when a word matched but was too uncertain or lay on an own window.
    bool found = false;
    for (const WordRow& row : reading.data) {
        const std::string text = fold_text(row.text);
        if (text.empty() || !contains_text(text, search_text)) {
            continue;
        }
        const double confidence = row.conf;
        // A word exactly at the threshold passes: at 60, a confidence of 60.0 is taken and 59.9
        // skipped.
        if (confidence < threshold) {
            continue;
        }
        const ScreenPoint centre = word_centre_on_screen(row, reading);
        // The program's own window shows the found word too; clicking it would keep the
        // scan from ever reaching the real target.
        if (f.own_windows.shows_own_window_at(centre)) {
            continue;
        }
        f.window.post_label(Label::confidence,
                            "Распознавание: " + format_one_decimal(confidence) + "%");
        f.window.post_label(Label::position, "Координаты: X=" + std::to_string(centre.x) +
                                                 ", Y=" + std::to_string(centre.y));
        f.window.post_label(Label::text, "Текст: " + text);
        f.console.write_line(found_line(text, confidence, centre.x, centre.y));
        f.pointer.click_at(centre.x, centre.y);
        // Counted after click_at returns, so a click that throws is not counted.
        const long long count = ++state.click_count;
        f.window.post_label(Label::count, "Кликов: " + std::to_string(count));
        found = true;
        // The interval below is slept as well: with an interval of 1 second, the next cycle starts
        // at least 3 seconds after the click.
        f.clock.sleep_for(pause_after_click);
        break;
    }
    if (!found) {
        f.window.post_label(Label::text, "Текст: не найден");
    }
    f.clock.sleep_for(interval);
}

}  // namespace

void find_text(RunState& state, WorkerId me, const ScanFacilities& facilities) {
    try {
        while (state.is_current(me)) {
            run_cycle(state, facilities);
        }
    } catch (const std::exception& error) {
        end_worker_on_error(state, me, facilities.window, facilities.console, error);
    }
}

void end_worker_on_error(const RunState& state, WorkerId me, WindowLink& window, Console& console,
                         const std::exception& error) {
    console.write_error(std::string("glimmertap: scanning stopped: ") + error.what());
    // A worker already replaced must not put its successor's window into the stopped state; its
    // error still reaches the console.
    if (state.is_current(me)) {
        window.post_stopped_on_error(me, shown_reason(error));
    }
}

std::string format_one_decimal(double value) {
    char buffer[400];  // enough for any double in fixed notation
    // The largest double has 309 digits before the point, so 312 characters hold it with sign,
    // point and decimal, and the conversion cannot run out of room.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return std::string(buffer, result.ptr);
}

std::string found_line(std::string_view text, double confidence, int x, int y) {
    return "Найдено: " + std::string(text) + " (" + format_one_decimal(confidence) +
           "%) X=" + std::to_string(x) + " Y=" + std::to_string(y);
}

}  // namespace scan
