#pragma once

#include <cstddef>

namespace testing_support {

// What this process holds now, from /proc/self.
std::size_t resident_bytes();
std::size_t open_descriptors();
std::size_t thread_count();

}  // namespace testing_support
