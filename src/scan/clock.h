#pragma once

namespace scan {

class Clock {
  public:
    virtual ~Clock() = default;
    // Waits at least `seconds`, a finite number greater than 0, however long.
    virtual void sleep_for(double seconds) = 0;
};

}  // namespace scan
