#pragma once

namespace platform {

// Every cycle allocates and frees images of several megabytes (the screen, the engine's
// working copies). By default the C library hands such blocks back to the system at once
// and takes them again the next cycle, paying a page fault for every 4 KiB; on a virtual
// machine that alone can cost more than preparing a region. This keeps freed memory for
// reuse instead, up to what a cycle needs. The peak stays what it was.
void keep_freed_memory_for_reuse();

// Hands what is free back to the system: for when a worker has ended and the memory kept
// for its next cycle has no use.
void release_freed_memory();

}  // namespace platform
