#pragma once

#include <functional>

#include "scan/clock.h"
#include "scan/run_state.h"

namespace scan {

// Sleeps on the operating system's clock for one worker. A worker that can no longer scan
// (Stop, or a later Start) would only wait out its pause and end at the top of the next
// cycle: its waits end as soon as that happens, so it frees what it holds at once.
class SystemClock : public Clock {
  public:
    SystemClock(const RunState& state, WorkerId me) : state_(state), me_(me) {}
    void sleep_for(double seconds) override;

  private:
    const RunState& state_;
    WorkerId me_;
};

// The longest single sleep; longer waits are made of several.
inline constexpr double longest_sleep = 24 * 60 * 60;

// Calls `sleep` with pieces of at most longest_sleep seconds that add up to at least
// `seconds`, while it returns true. A wait too long to count down (1e300 s) never ends,
// which is never shorter.
void for_each_sleep(double seconds, const std::function<bool(double)>& sleep);

}  // namespace scan
