#pragma once

#include <cstddef>

#include <sys/types.h>

namespace testing_support {

// What a process holds now, from /proc: this process, or the one of `pid`.
std::size_t resident_bytes(pid_t pid = 0);
std::size_t open_descriptors(pid_t pid = 0);
std::size_t thread_count(pid_t pid = 0);

}  // namespace testing_support
