#pragma once

namespace platform {

// The engine runs its inner loops on OpenMP threads. With OpenMP's default of one
// thread per core it oversubscribes a small machine and reads a screen several times
// slower than on one thread. OpenMP reads its limit from the environment once, when the
// runtime loads, which is before main() runs; so this sets OMP_THREAD_LIMIT and starts
// the program again in place. A limit the user has set is kept. Returns only when no
// restart is needed or the restart failed (the program then runs with the default).
void ensure_engine_thread_limit(char** argv);

// The limit set when the user sets none.
inline constexpr const char* default_engine_thread_limit = "1";

}  // namespace platform
