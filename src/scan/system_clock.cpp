#include "scan/system_clock.h"

#include <algorithm>
#include <chrono>

namespace scan {

void for_each_sleep(double seconds, const std::function<bool(double)>& sleep) {
    double left = seconds;
    while (left > 0) {
        const double piece = std::min(left, longest_sleep);
        if (!sleep(piece)) {
            return;
        }
        left -= piece;
    }
}

void SystemClock::sleep_for(double seconds) {
    for_each_sleep(seconds, [this](double piece) {
        // Rounded up, so that even the shortest wait is not cut to nothing.
        return state_.wait_while_current(
            me_, std::chrono::ceil<std::chrono::nanoseconds>(std::chrono::duration<double>(piece)));
    });
}

}  // namespace scan
