/*
 * Writes whole lines to standard output and standard error, with one mutex covering both streams.
 */
#include "scan/std_console.h"

#include <cstdio>
#include <string>

namespace scan {
namespace {

void write_to(std::FILE* stream, std::string_view line) {
    // The stream's error flag stays set, so one failed write silences that stream for good.
    if (std::ferror(stream) != 0) {
        return;  // a reader that stopped reading: nothing more goes there
    }
    // Text and newline go out in a single fwrite.
    std::string whole(line);
    whole.push_back('\n');
    std::fwrite(whole.data(), 1, whole.size(), stream);
    std::fflush(stream);
}

}  // namespace

void StdConsole::write_line(std::string_view line) {
    const std::lock_guard lock(mutex_);
    write_to(stdout, line);
}

void StdConsole::write_error(std::string_view line) {
    const std::lock_guard lock(mutex_);
    write_to(stderr, line);
}

}  // namespace scan
