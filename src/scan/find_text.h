#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "scan/console.h"
#include "scan/run_state.h"
#include "scan/scan_facilities.h"
#include "scan/window_link.h"

namespace scan {

// Pause after each click, in seconds.
inline constexpr double pause_after_click = 2.0;

// The worker's loop: reads the screen, finds the first word that contains the search text
// with enough confidence, clicks its centre, counts the click, waits, and again; until, at
// the top of a cycle, scanning is off or a later Start has begun another worker. An error
// ends it through end_worker_on_error.
void find_text(RunState& state, WorkerId me, const ScanFacilities& facilities);

// How a worker ends on an error: the reason on standard error, and, if it is still the
// current worker, the window back in the stopped state with an error status and the reason
// in its words (see failure.h).
void end_worker_on_error(const RunState& state, WorkerId me, WindowLink& window, Console& console,
                         const std::exception& error);

// Numbers as the window and the console show them: a point as the decimal sign whatever
// the locale, one digit after it.
std::string format_one_decimal(double value);

// The console line for a click.
std::string found_line(std::string_view text, double confidence, int x, int y);

}  // namespace scan
