#include "process_usage.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace testing_support {
namespace {

std::string proc(pid_t pid, const char* entry) {
    return "/proc/" + (pid == 0 ? std::string("self") : std::to_string(pid)) + "/" + entry;
}

std::size_t entries(const std::string& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++n;
    }
    return n;
}

}  // namespace

std::size_t resident_bytes(pid_t pid) {
    std::ifstream statm(proc(pid, "statm"));
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t open_descriptors(pid_t pid) {
    return entries(proc(pid, "fd"));
}

std::size_t thread_count(pid_t pid) {
    return entries(proc(pid, "task"));
}

}  // namespace testing_support
