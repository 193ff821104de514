#include "bench_desktop.h"

namespace bench {

// This build has no support for the desktop's tests (its libraries were not found).
std::unique_ptr<BenchDesktop> gnome_bench_desktop() {
    return nullptr;
}

}  // namespace bench
