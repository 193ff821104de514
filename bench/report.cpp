/*
 * Turns the figures of benchmark runs into a console table, JSON files and pass or fail targets. A
 * run is saved by write_run and loaded again by read_run, a line-based reader that depends on the
 * exact layout the writer produces. The table, the combined report and the overall verdict each
 * derive their targets afresh from the same list of runs, so they agree as long as they are given
 * the same runs. Figures are looked up by string keys that must match those the benchmark stores,
 * and an absent key reads as zero, which is why optional figures are tested with has first.
 */
#include "report.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace bench {
namespace {

// One target of one run: what it compares, the figure, the limit, and whether it is met.
struct Target {
    std::string run;  // "sway 1920x1080"
    std::string what;
    double value = 0;
    double limit = 0;
    std::string unit;
    bool met = false;
};

std::string label(const RunFigures& run) {
    return run.desktop + " " + run.size();
}

// The pointer refers into the caller's vector and is valid only while that vector is unchanged.
// The first match wins if a desktop and size occur twice; null means there is no such run.
const RunFigures* find_run(const std::vector<RunFigures>& runs, const std::string& desktop,
                           const std::string& size) {
    for (const RunFigures& run : runs) {
        if (run.desktop == desktop && run.size() == size) {
            return &run;
        }
    }
    return nullptr;
}

// Works on the whole list because some targets compare a run with the X11 run of the same size.
// Targets come out grouped by run, in the order of the list.
std::vector<Target> targets(const std::vector<RunFigures>& runs) {
    std::vector<Target> all;
    auto at_most = [&](const RunFigures& run, const std::string& what, double value, double limit,
                       const std::string& unit) {
        // The limit itself still passes. A floor figure of zero makes the ratio infinite or not a
        // number, and both compare as not met.
        all.push_back(Target{label(run), what, value, limit, unit, value <= limit});
    };
    for (const RunFigures& run : runs) {
        const double floor = run.get("floor_screen_cpu_s");
        const double region_floor = run.get("floor_region_cpu_s");
        // A cycle of 0.52 s over a floor of 0.50 s gives 1.04, within the limit of 1.10.
        at_most(run, "cycle CPU / floor CPU, whole screen", run.get("cycle_screen_cpu_s") / floor,
                1.10, "x");
        at_most(run, "cycle CPU / floor CPU, region 400x200",
                run.get("cycle_region_cpu_s") / region_floor, 1.10, "x");
        // As a percentage of the floor: a capture of 0.004 s against 0.2 s gives 2, within 5.
        at_most(run, "capture CPU / floor CPU, whole screen",
                100 * run.get("capture_screen_cpu_s") / floor, 5, "%");
        at_most(run, "capture CPU / floor CPU, region 400x200",
                100 * run.get("capture_region_cpu_s") / region_floor, 5, "%");
        // Without this test a missing figure would read as zero, and the negative difference would
        // count as met. Subtracting the engine's wall time leaves what the program adds: 0.65 s to
        // the click with a floor of 0.50 s gives 0.15 s.
        if (run.has("start_to_click_s")) {
            at_most(run,
                    run.desktop == "GNOME" ? "first click after consent - floor wall time"
                                           : "first click after Start - floor wall time",
                    run.get("start_to_click_s") - run.get("floor_screen_wall_s"), 0.2, "s");
        }
        if (run.desktop != "X11") {
            // With no X11 run of this size in the list the target is left out, neither met nor
            // failed. That is the case when a single sway or GNOME run is printed by itself.
            if (const RunFigures* x11 = find_run(runs, "X11", run.size())) {
                // The peaks: samples between cycles miss a large screen's, whose memory
                // goes back to the system after each cycle.
                at_most(run, "peak RSS while scanning - X11's",
                        run.get("program_hwm_mb") - x11->get("program_hwm_mb"), 20, "MB");
            }
            // The baseline is the level after the first Stop, not the idle level, so memory that
            // the first scan leaves resident is not counted as growth.
            if (run.has("program_rss_mb_after_pairs")) {
                at_most(run, "RSS after Start/Stop pairs - after the first Stop",
                        run.get("program_rss_mb_after_pairs") - run.get("program_rss_mb_stopped"),
                        10, "MB");
            }
            if (run.has("program_rss_mb_after_outputs")) {
                at_most(run, "RSS after output changes - after the first Stop",
                        run.get("program_rss_mb_after_outputs") - run.get("program_rss_mb_stopped"),
                        10, "MB");
            }
        } else if (run.size() == "1920x1080") {
            // X11 is the baseline of the other desktops, so it is held to the engine's own peak
            // instead, and at this one size only.
            at_most(run, "peak RSS while scanning - the floor's peak RSS",
                    run.get("program_hwm_mb") - run.get("floor_screen_peak_mb"), 25, "MB");
        }
    }
    return all;
}

// The decimal mark follows LC_NUMERIC. It has to be a point for the JSON to be valid and for stod
// to read it back, so the benchmark sets that category to "C" after creating QApplication.
std::string fixed(double value, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

// A figure the run lacks prints as a dash, which keeps it apart from a measured zero. The scale
// converts units, for example 1000 for seconds to milliseconds. The widths 44 and 15 must match
// the header lines in print_runs or the columns no longer line up.
void print_row(const std::string& name, const std::vector<RunFigures>& runs, const std::string& key,
               double scale, int digits) {
    std::printf("%-44s", name.c_str());
    for (const RunFigures& run : runs) {
        std::printf(" %15s", run.has(key) ? fixed(run.get(key) * scale, digits).c_str() : "-");
    }
    std::printf("\n");
}

}  // namespace

// Zero for an absent key; callers that must tell absent from zero use has.
double RunFigures::get(const std::string& key) const {
    const auto found = figures.find(key);
    return found != figures.end() ? found->second : 0;
}

// Built from the scene's size, not the measured screen_width and screen_height. The casts drop the
// decimals that to_string would give a double. find_run and the 1920x1080 target compare this
// exact text.
std::string RunFigures::size() const {
    return std::to_string(static_cast<int>(get("scene_width"))) + "x" +
           std::to_string(static_cast<int>(get("scene_height")));
}

// The layout is a contract with read_run: each figure on its own line, and all the notes on one.
// Text is written without escaping, so the desktop name, keys and notes must hold no double quotes
// or line breaks.
void write_run(const std::string& file, const RunFigures& run) {
    std::ofstream json(file);
    json << "{\n  \"desktop\": \"" << run.desktop << "\",\n  \"notes\": [";
    for (std::size_t i = 0; i < run.notes.size(); ++i) {
        json << (i > 0 ? ", " : "") << "\"" << run.notes[i] << "\"";
    }
    json << "]";
    for (const auto& [key, value] : run.figures) {
        // Six decimals keep times to the microsecond; anything finer is lost when the run is read
        // back.
        json << ",\n  \"" << key << "\": " << fixed(value, 6);
    }
    json << "\n}\n";
}

RunFigures read_run(const std::string& file) {
    // Reads what write_run writes: one "key": value a line.
    std::ifstream json(file);
    if (!json) {
        throw std::runtime_error("cannot read " + file);
    }
    RunFigures run;
    std::string line;
    while (std::getline(json, line)) {
        const auto open = line.find('"');
        // When no quote was found, open + 1 wraps to 0, which is still a valid start, and the test
        // below then skips the line. This is how the lines holding only braces are passed over.
        const auto close = line.find("\": ", open + 1);
        if (open == std::string::npos || close == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(open + 1, close - open - 1);
        std::string value = line.substr(close + 3);
        // The writer ends every line but the last entry's with a comma, so it may or may not be
        // there.
        if (!value.empty() && value.back() == ',') {
            value.pop_back();
        }
        if (key == "desktop") {
            // Drops the surrounding quotes.
            run.desktop = value.substr(1, value.size() - 2);
        } else if (key == "notes") {
            std::istringstream in(value);
            std::string note;
            // Splits at the quotes and keeps every second piece. For ["a", "b"] it discards the
            // bracket, keeps a, discards the comma and space, keeps b, then stops because nothing
            // follows the closing bracket. An empty list yields no notes.
            while (std::getline(in, note, '"')) {
                if (std::getline(in, note, '"')) {
                    run.notes.push_back(note);
                }
            }
        } else {
            // Any other key must hold a number, as stod throws on text it cannot convert.
            run.figures[key] = std::stod(value);
        }
    }
    return run;
}

void print_runs(const std::vector<RunFigures>& runs) {
    std::printf("\n%-44s", "medians of alternating rounds");
    for (const RunFigures& run : runs) {
        std::printf(" %15s", run.desktop.c_str());
    }
    std::printf("\n%-44s", "");
    for (const RunFigures& run : runs) {
        std::printf(" %15s", run.size().c_str());
    }
    std::printf("\n");
    print_row("CPU ms: capture, whole screen", runs, "capture_screen_cpu_s", 1000, 2);
    print_row("CPU ms: scan cycle, whole screen", runs, "cycle_screen_cpu_s", 1000, 1);
    print_row("CPU ms: engine floor, whole screen", runs, "floor_screen_cpu_s", 1000, 1);
    print_row("CPU ms: capture, region 400x200", runs, "capture_region_cpu_s", 1000, 3);
    print_row("CPU ms: scan cycle, region", runs, "cycle_region_cpu_s", 1000, 2);
    print_row("CPU ms: engine floor, prepared region", runs, "floor_region_cpu_s", 1000, 2);
    print_row("wall s: engine floor, whole screen", runs, "floor_screen_wall_s", 1, 3);
    print_row("wall s: Start (GNOME: consent) to click", runs, "start_to_click_s", 1, 3);
    print_row("MB: engine floor's peak RSS", runs, "floor_screen_peak_mb", 1, 1);
    print_row("MB: program RSS before Start", runs, "program_rss_mb_idle", 1, 1);
    print_row("MB: program RSS while scanning (max)", runs, "program_rss_mb_scanning_peak", 1, 1);
    print_row("MB: program peak RSS (VmHWM)", runs, "program_hwm_mb", 1, 1);
    // These keys are a prefix joined to the kind names from resident_by_mapping, spaces included,
    // so renaming a kind there turns its row into dashes. Parts under 256 KiB are not recorded and
    // show as dashes too.
    print_row("MB:   of it libraries", runs, "program_part_mb_libraries", 1, 1);
    print_row("MB:   heap and anonymous", runs, "program_part_mb_heap and anonymous", 1, 1);
    print_row("MB:   shared memory", runs, "program_part_mb_shared memory", 1, 1);
    print_row("MB:   other files (fonts, locales...)", runs, "program_part_mb_other files", 1, 1);
    print_row("MB: program RSS after Stop", runs, "program_rss_mb_stopped", 1, 1);
    print_row("MB: after Start/Stop pairs", runs, "program_rss_mb_after_pairs", 1, 1);
    print_row("MB: after output changes", runs, "program_rss_mb_after_outputs", 1, 1);
    print_row("threads: before Start", runs, "program_threads_idle", 1, 0);
    print_row("threads: scanning", runs, "program_threads_scanning", 1, 0);
    print_row("threads: after Stop", runs, "program_threads_stopped", 1, 0);
    print_row("descriptors: before Start", runs, "program_fds_idle", 1, 0);
    print_row("descriptors: scanning", runs, "program_fds_scanning", 1, 0);
    print_row("descriptors: after Stop", runs, "program_fds_stopped", 1, 0);
    // These figures come from runs made with --extras. One such run is enough to show the rows,
    // and the other runs get dashes.
    if (std::any_of(runs.begin(), runs.end(),
                    [](const RunFigures& run) { return run.has("script_wall_s"); })) {
        print_row("wall s: script (PNG + tesseract CLI + TSV)", runs, "script_wall_s", 1, 3);
        print_row("wall s: floor with 2 threads", runs, "floor_screen_threads_2_wall_s", 1, 3);
        print_row("wall s: floor with 4 threads", runs, "floor_screen_threads_4_wall_s", 1, 3);
        print_row("CPU ms: region preparation", runs, "preparation_cpu_s", 1000, 2);
        print_row("MB: RSS after 10 region cycles", runs, "soak_rss_mb_after_10", 1, 1);
        print_row("MB: RSS after the soak's last", runs, "soak_rss_mb_at_end", 1, 1);
    }
    std::printf("\ntargets\n");
    for (const Target& target : targets(runs)) {
        std::printf("  %-22s %-52s %8s %-2s <= %-5s %s\n", target.run.c_str(), target.what.c_str(),
                    fixed(target.value, 2).c_str(), target.unit.c_str(),
                    fixed(target.limit, 2).c_str(), target.met ? "met" : "NOT MET");
    }
    for (const RunFigures& run : runs) {
        for (const std::string& note : run.notes) {
            std::printf("  note, %s: %s\n", label(run).c_str(), note.c_str());
        }
    }
}

// Puts each run on a single line and leaves out its notes, so the result is not input for
// read_run. Targets are stored without their unit.
void write_report(const std::string& file, const std::vector<RunFigures>& runs) {
    std::ofstream json(file);
    json << "{\n  \"runs\": [\n";
    for (std::size_t i = 0; i < runs.size(); ++i) {
        json << "    {\"desktop\": \"" << runs[i].desktop << "\"";
        for (const auto& [key, value] : runs[i].figures) {
            json << ", \"" << key << "\": " << fixed(value, 6);
        }
        // Comparing i + 1 with the size, rather than i with size - 1, avoids unsigned wraparound;
        // the last entry gets no comma.
        json << "}" << (i + 1 < runs.size() ? "," : "") << "\n";
    }
    json << "  ],\n  \"targets\": [\n";
    const std::vector<Target> all = targets(runs);
    for (std::size_t i = 0; i < all.size(); ++i) {
        json << "    {\"run\": \"" << all[i].run << "\", \"what\": \"" << all[i].what
             << "\", \"value\": " << fixed(all[i].value, 6)
             << ", \"limit\": " << fixed(all[i].limit, 6)
             << ", \"met\": " << (all[i].met ? "true" : "false") << "}"
             << (i + 1 < all.size() ? "," : "") << "\n";
    }
    json << "  ]\n}\n";
}

// Only targets that were produced count: one left out for want of a figure or an X11 run does not
// fail the verdict, and an empty list of runs gives true.
bool targets_met(const std::vector<RunFigures>& runs) {
    const std::vector<Target> all = targets(runs);
    return std::all_of(all.begin(), all.end(), [](const Target& target) { return target.met; });
}

}  // namespace bench
