#include "platform/linux/memory_tuning.h"

#include <malloc.h>

namespace platform {

void keep_freed_memory_for_reuse() {
    // Blocks up to 32 MiB (the most a cycle takes) come from the heap...
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // ...which keeps up to 64 MiB free for the next cycle (about what one cycle uses)...
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // ...in one heap for the window and one for the workers: each worker thread would
    // otherwise get a heap of its own, and what it kept free stayed there after it ended.
    mallopt(M_ARENA_MAX, 2);
}

void release_freed_memory() {
    malloc_trim(0);
}

}  // namespace platform
