#include "process_usage.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace testing_support {

std::size_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

static std::size_t entries(const char* folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++n;
    }
    return n;
}

std::size_t open_descriptors() {
    return entries("/proc/self/fd");
}
std::size_t thread_count() {
    return entries("/proc/self/task");
}

}  // namespace testing_support
