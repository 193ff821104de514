#include "platform/linux/memory_tuning.h"

#include <malloc.h>

namespace platform {

void keep_freed_memory_for_reuse() {
    mallopt(M_MMAP_THRESHOLD,
            32 << 20);  // blocks up to 32 MiB (the most it takes) come from the heap
    mallopt(M_TRIM_THRESHOLD, 256 << 20);  // and the heap is not trimmed below 256 MiB free
}

}  // namespace platform
