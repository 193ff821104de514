// Memory on Windows: the C runtime's heap keeps small blocks for reuse by itself, and
// large ones (a screen image) always come from the system, with no setting to change
// that. Nothing is tuned here.
#include "platform/process_setup.h"

namespace platform {

void keep_freed_memory_for_reuse() {}

void release_freed_memory() {}

}  // namespace platform
