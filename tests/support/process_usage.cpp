/*
 * Reads a process's memory, descriptors and threads from Linux's /proc, each call taking a fresh
 * snapshot. The thread functions compare sets of ids, so a test takes thread_ids() first and asks
 * later what began or ended.
 */
#include "process_usage.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace testing_support {
namespace {

std::string proc(pid_t pid, const char* entry) {
    // Pid 0 stands for the calling process.
    return "/proc/" + (pid == 0 ? std::string("self") : std::to_string(pid)) + "/" + entry;
}

std::size_t entries(const std::string& folder) {
    std::size_t n = 0;
    // Listing this process's own fd folder opens a descriptor, which is counted too.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++n;
    }
    return n;
}

}  // namespace

std::size_t resident_bytes(pid_t pid) {
    std::ifstream statm(proc(pid, "statm"));
    std::size_t size = 0, resident = 0;
    // The first two fields are in pages: 256 resident pages of 4096 bytes make 1048576. If the
    // file cannot be read, resident stays 0.
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t open_descriptors(pid_t pid) {
    return entries(proc(pid, "fd"));
}

std::size_t thread_count(pid_t pid) {
    return entries(proc(pid, "task"));
}

std::set<pid_t> thread_ids(pid_t pid) {
    std::set<pid_t> ids;
    std::error_code error;  // the process may end meanwhile: then it has none
    for (std::filesystem::directory_iterator task(proc(pid, "task"), error), end;
         !error && task != end; task.increment(error)) {
        ids.insert(static_cast<pid_t>(std::stol(task->path().filename().string())));
    }
    return ids;
}

std::set<pid_t> threads_begun_since(pid_t pid, const std::set<pid_t>& before) {
    std::set<pid_t> begun;
    for (const pid_t id : thread_ids(pid)) {
        if (!before.contains(id)) {
            begun.insert(id);
        }
    }
    return begun;
}

bool threads_ended(pid_t pid, const std::set<pid_t>& threads) {
    const std::set<pid_t> now = thread_ids(pid);
    for (const pid_t id : threads) {
        if (now.contains(id)) {
            return false;
        }
    }
    return true;
}

}  // namespace testing_support
