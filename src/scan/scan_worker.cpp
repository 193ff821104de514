#include "scan/scan_worker.h"

#include <exception>

#include "scan/capture_screen_reader.h"
#include "scan/find_text.h"
#include "scan/recogniser.h"
#include "scan/system_clock.h"
#include "scan/x11_capture.h"
#include "scan/x11_display.h"
#include "scan/x11_pointer.h"

namespace scan {

void run_scan_worker(std::shared_ptr<RunState> state, WorkerId me,
                     std::shared_ptr<WindowLink> window, std::shared_ptr<Console> console,
                     std::string engine_data_path) {
    try {
        X11Display display;
        X11Capture capture(display.get());
        X11Pointer pointer(display.get());
        Recogniser recogniser(engine_data_path);
        CaptureScreenReader screen(capture, recogniser);
        SystemClock clock;
        find_text(*state, me, ScanFacilities{screen, pointer, clock, *window, *console});
    } catch (const std::exception& error) {
        end_worker_on_error(*state, me, *window, *console, error.what());
    }
}

}  // namespace scan
