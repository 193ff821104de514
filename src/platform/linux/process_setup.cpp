// The Linux process set-up: standard streams, engine threads and memory tuning have files
// of their own (standard_streams.*, engine_threads.*, memory_tuning.*), whose headers
// declare the same functions as platform/process_setup.h, so the two are checked against
// each other here.
#include "platform/process_setup.h"

#include "platform/linux/engine_threads.h"
#include "platform/linux/memory_tuning.h"
#include "platform/linux/standard_streams.h"
#include "scan/std_console.h"

namespace platform {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    // Arguments come as the bytes they were given: UTF-8 in the program's locales.
    return std::vector<std::string>(argv, argv + argc);
}

std::shared_ptr<scan::Console> standard_console() {
    // Terminals, files and pipes all take the lines as UTF-8.
    return std::make_shared<scan::StdConsole>();
}

std::vector<scan::EngineDataPlace> engine_data_places(std::string_view) {
    // The engine is the system's library: it reads its data from the folder it was built
    // with, or from TESSDATA_PREFIX.
    return {};
}

}  // namespace platform
