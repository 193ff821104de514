#pragma once

#include <string>

#include "scan/run_state.h"

class ControlWindow;

// The commands behind the control window's buttons, check box and close request. All run
// on the UI thread and return at once: none waits for a worker.

// Starts scanning with a new worker, unless scanning is on already.
void start_program(ControlWindow& window);
// Stops scanning: the worker ends at the top of its next cycle.
void stop_program(ControlWindow& window);
// Sets the click counter to 0.
void reset_counter(ControlWindow& window);
// Takes the search entry out of the layout or puts it back, as hide_field_var says.
void toggle_search_field(ControlWindow& window);
// Scans the whole screen again from the next cycle.
void reset_region(ControlWindow& window);
// Stops scanning and closes the window, which ends the program.
void close_program(ControlWindow& window);

// A worker's report that it ended on an error: the stopped state with the status
// "Статус: ошибка", and the reason on the status label's tooltip, if `worker` is still the
// current worker and scanning is still on.
void show_error_state(ControlWindow& window, scan::WorkerId worker, const std::string& reason);
