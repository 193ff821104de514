#pragma once

#include <memory>

#include "platform/desktop_session.h"
#include "scan/console.h"
#include "scan/engine_shelf.h"
#include "scan/run_state.h"
#include "scan/window_link.h"

namespace scan {

// The body of a worker thread on the desktop: takes the engine, opens its own session with
// the desktop, then runs find_text, and gives the engine back for the next worker. A worker
// replaced before it began (or while it waited for the engine) sets nothing up. Everything it uses
// is held by shared pointers, so a worker that outlives the window touches nothing that is gone.
// Failing to set up ends it like an error in a cycle.
void run_scan_worker(std::shared_ptr<RunState> state, WorkerId me,
                     std::shared_ptr<WindowLink> window, std::shared_ptr<Console> console,
                     std::shared_ptr<const platform::SessionOpener> desktop,
                     std::shared_ptr<EngineShelf> engines);

}  // namespace scan
