#include "scan/system_clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace scan {

void for_each_sleep(double seconds, const std::function<void(double)>& sleep) {
    double left = seconds;
    while (left > 0) {
        const double piece = std::min(left, longest_sleep);
        sleep(piece);
        left -= piece;
    }
}

void SystemClock::sleep_for(double seconds) {
    for_each_sleep(seconds, [](double piece) {
        // Rounded up, so that even the shortest wait is not cut to nothing.
        std::this_thread::sleep_for(
            std::chrono::ceil<std::chrono::nanoseconds>(std::chrono::duration<double>(piece)));
    });
}

}  // namespace scan
