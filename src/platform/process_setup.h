#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scan/console.h"
#include "scan/engine_location.h"

namespace platform {

// What the program sets up in its own process, before and after the toolkit starts, as
// the operating system needs it. One implementation per system (linux/, windows/), chosen
// by the build.

// Makes the standard streams usable: a closed one opened on nothing (Linux), or the
// console of the program that started this one, where it has one (Windows). A reader of
// standard output that stops reading ends the console output, not the program. Call
// first in main().
void ensure_standard_streams();

// The program's command line, its name first, in UTF-8: on Windows `argv` holds it in the
// system's code page, in which a folder's Cyrillic name may not survive.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// Gives the recognition engine the number of threads it works best with, restarting the
// program once where the engine's thread runtime reads its limit only when it loads.
// Returns when nothing (more) is to be done.
void ensure_engine_thread_limit(char** argv);

// Keeps freed memory for the next cycle rather than handing it back to the system and
// faulting it in again, where the system's allocator would.
void keep_freed_memory_for_reuse();

// Hands what is kept free back to the system: for when a worker has ended.
void release_freed_memory();

// From here on, the process ends at once, with `message` on standard error and status 1,
// should a library end it with exit() (as the toolkit does when the display goes away):
// a worker thread may still be inside a cycle. Call once the program is set up.
void end_at_once_on_exit(const char* message);

// Standard output and standard error as this system shows them: UTF-8 where a stream is a
// file or a pipe, and text a console shows as it is where it is a console.
std::shared_ptr<scan::Console> standard_console();

// Where the engine's language data is looked for, in order, with the engine installed at
// `engine_path`. Empty where the engine finds its data itself.
std::vector<scan::EngineDataPlace> engine_data_places(std::string_view engine_path);

}  // namespace platform
