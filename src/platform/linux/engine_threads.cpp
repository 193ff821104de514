/*
 * Restarts the program in place with a thread limit in its environment; the variable, once set,
 * also stops the restarted program from restarting again.
 */
#include "platform/linux/engine_threads.h"

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace platform {

void ensure_engine_thread_limit(char** argv) {
    if (std::getenv("OMP_THREAD_LIMIT") != nullptr) {
        return;
    }
    setenv("OMP_THREAD_LIMIT", default_engine_thread_limit, 1);
    execv("/proc/self/exe", argv);
    std::perror("glimmertap: cannot restart with a thread limit for the engine");
}

}  // namespace platform
