#pragma once

namespace platform {

// Every cycle allocates and frees images of several megabytes (the screen, the engine's
// working copies). By default the C library hands such blocks back to the system at once
// and takes them again the next cycle, paying a page fault for every 4 KiB; on a virtual
// machine that alone can cost more than preparing a region. This keeps freed memory for
// reuse instead. The peak stays what it was; it is just not given back between cycles.
void keep_freed_memory_for_reuse();

}  // namespace platform
