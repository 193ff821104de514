#include "scan/engine_threads.h"

int main(int /*argc*/, char** argv) {
    scan::ensure_engine_thread_limit(argv);
    return 0;
}
