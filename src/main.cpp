#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app_identity.h"
#include "control_window.h"
#include "scan/engine_location.h"
#include "scan/engine_threads.h"
#include "scan/memory_tuning.h"
#include "scan/scan_worker.h"
#include "scan/std_console.h"
#include "session.h"

int main(int argc, char** argv) {
    scan::ensure_engine_thread_limit(argv);
    scan::keep_freed_memory_for_reuse();
    auto console = std::make_shared<scan::StdConsole>();
    if (const std::string note = use_x11_platform(); !note.empty()) {
        console->write_error(note);
    }
    QApplication app(argc, argv);
    set_application_identity();

    auto state = std::make_shared<RunState>();
    const std::string engine_data = scan::engine_data_path(scan::TESSERACT_PATH);

    auto* window =
        new ControlWindow(state, console, [state, console, engine_data](WorkerId id, auto link) {
            std::thread(scan::run_scan_worker, state, id, std::move(link), console, engine_data)
                .detach();
        });
    window->show();
    const int code = QApplication::exec();

    // A worker may still be inside a cycle. The program ends here without waiting for it
    // and without running the destructors of what it may be using.
    std::fflush(nullptr);
    std::_Exit(code);
}
