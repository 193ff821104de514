#pragma once

#include <functional>

#include "scan/clock.h"

namespace scan {

// Sleeps on the operating system's clock.
class SystemClock : public Clock {
  public:
    void sleep_for(double seconds) override;
};

// The longest single sleep; longer waits are made of several.
inline constexpr double longest_sleep = 24 * 60 * 60;

// Calls `sleep` with pieces of at most longest_sleep seconds that add up to at least
// `seconds`. A wait too long to count down (1e300 s) never ends, which is never shorter.
void for_each_sleep(double seconds, const std::function<void(double)>& sleep);

}  // namespace scan
