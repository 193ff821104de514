#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app_identity.h"
#include "command_line.h"
#include "control_window.h"
#include "language_data_check.h"
#include "platform/load_desktop.h"
#include "platform/process_setup.h"
#include "scan/engine_location.h"
#include "scan/scan_worker.h"

int main(int argc, char** argv) {
    platform::ensure_standard_streams();
    const std::shared_ptr<scan::Console> console = platform::standard_console();
    const CommandLine command_line = read_command_line(platform::utf8_arguments(argc, argv));
    switch (command_line.action) {
        case CommandLine::Action::run:
            break;
        case CommandLine::Action::help:
            console->write_line(help_text());
            return 0;
        case CommandLine::Action::version:
            console->write_line(version_text());
            return 0;
        case CommandLine::Action::wrong:
            console->write_error(wrong_command_line_text(command_line.argument));
            return 2;
        case CommandLine::Action::check_language_data:
            platform::ensure_engine_thread_limit(argv);
            return check_language_data_here(command_line.argument);
    }
    platform::ensure_engine_thread_limit(argv);
    platform::keep_freed_memory_for_reuse();
    const platform::DesktopChoice choice = platform::choose_desktop();
    if (choice.kind == platform::DesktopKind::none) {
        console->write_error("glimmertap: " + choice.reason);
        return 1;
    }
    QApplication app(argc, argv);
    // The toolkit has just adopted the user's locale. The engine is a C library that prints
    // and reads numbers with the C library's functions, so numbers keep the C locale's point.
    std::setlocale(LC_NUMERIC, "C");
    set_application_identity();

    std::shared_ptr<platform::Desktop> desktop = platform::load_desktop(choice);
    auto state = std::make_shared<scan::RunState>();
    auto data_check =
        std::make_shared<LanguageDataCheck>(QCoreApplication::applicationFilePath().toStdString());
    auto engines = std::make_shared<scan::EngineShelf>(
        platform::engine_data_places(scan::TESSERACT_PATH),
        [data_check](const std::string& data_path) { data_check->require_sound_data(data_path); });

    auto* window = new ControlWindow(
        state, console, desktop,
        [state, console, sessions = desktop->sessions(), engines](scan::WorkerId id, auto link) {
            std::thread([=, link = std::move(link)] {
                scan::run_scan_worker(state, id, link, console, sessions, engines);
                platform::release_freed_memory();
            }).detach();
        });
    window->show();
    // Loading the engine takes a few tenths of a second: done while the user looks at the
    // window, the first Start reads the screen at once.
    std::thread([engines] {
        engines->preload();
        platform::release_freed_memory();
    }).detach();
    // The toolkit and Xlib end the process with exit() when the display goes away, while a
    // worker may be in a cycle: end at once instead, as at the end below.
    platform::end_at_once_on_exit("glimmertap: the connection to the display was lost\n");
    const int code = QApplication::exec();

    // A worker may still be inside a cycle. The program ends here without waiting for it
    // and without running the destructors of what it may be using.
    std::fflush(nullptr);
    std::_Exit(code);
}
