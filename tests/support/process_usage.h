#pragma once

#include <cstddef>
#include <set>

#include <sys/types.h>

namespace testing_support {

// What a process holds now, from /proc: this process, or the one of `pid`.
std::size_t resident_bytes(pid_t pid = 0);
std::size_t open_descriptors(pid_t pid = 0);
std::size_t thread_count(pid_t pid = 0);

// The ids of the process's threads now; those of them not in `before`, the threads begun
// since (the kernel gives a new thread an id no live thread has); whether none of `threads`
// is left.
std::set<pid_t> thread_ids(pid_t pid = 0);
std::set<pid_t> threads_begun_since(pid_t pid, const std::set<pid_t>& before);
bool threads_ended(pid_t pid, const std::set<pid_t>& threads);

}  // namespace testing_support
