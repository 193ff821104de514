#pragma once

#include <memory>
#include <string>

#include "platform/desktop_session.h"
#include "scan/console.h"
#include "scan/run_state.h"
#include "scan/window_link.h"

namespace scan {

// The body of a worker thread on the desktop: opens its own session with the desktop and
// its own engine, then runs find_text. Everything it uses is held by shared pointers, so
// a worker that outlives the window touches nothing that is gone. Failing to set up ends
// it like an error in a cycle.
void run_scan_worker(std::shared_ptr<RunState> state, WorkerId me,
                     std::shared_ptr<WindowLink> window, std::shared_ptr<Console> console,
                     std::shared_ptr<const platform::SessionOpener> desktop,
                     std::string engine_data_path);

}  // namespace scan
