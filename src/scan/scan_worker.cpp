/*
 * Runs one scanning worker from start to finish: it borrows an engine, opens a desktop session,
 * builds the screen reader and clock on top of them, and stays in find_text until that returns.
 * The same is-current check goes to both setup steps, which come back empty when there is nothing
 * to go on with, and the worker then leaves quietly. Exceptions go to end_worker_on_error.
 */
#include "scan/scan_worker.h"

#include <exception>

#include "scan/capture_screen_reader.h"
#include "scan/find_text.h"
#include "scan/system_clock.h"

namespace scan {

void run_scan_worker(std::shared_ptr<RunState> state, WorkerId me,
                     std::shared_ptr<WindowLink> window, std::shared_ptr<Console> console,
                     std::shared_ptr<const platform::SessionOpener> desktop,
                     std::shared_ptr<EngineShelf> engines) {
    if (!state->is_current(me)) {
        return;  // replaced or stopped before it began: it would end at its first check
    }
    try {
        // Declared before the session and the reader, so it is destroyed after them: the reader's
        // reference to the engine stays valid throughout.
        const std::optional<EngineShelf::Lease> engine =
            engines->take([&] { return state->is_current(me); });
        if (!engine) {
            return;
        }
        const std::unique_ptr<platform::DesktopSession> session =
            desktop->open_session_for([state, me] { return state->is_current(me); });
        if (!session) {
            return;  // stopped while the desktop was still setting up
        }
        CaptureScreenReader screen(session->capture(), **engine);
        SystemClock clock(*state, me);
        find_text(*state, me,
                  ScanFacilities{screen, session->pointer(), session->own_windows(), clock, *window,
                                 *console});
    } catch (const std::exception& error) {
        // By now unwinding has closed any session and returned the lease.
        end_worker_on_error(*state, me, *window, *console, error);
    }
}

}  // namespace scan
