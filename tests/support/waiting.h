#pragma once

// Waiting for what a test expects to happen. A wait ends as soon as its condition holds, so
// its deadline can be long enough for a machine busy with a parallel build: only a test that
// fails waits it out. Nothing here waits a fixed time.

#include <chrono>
#include <thread>

namespace testing_support {

// How long a test waits for something that must happen before it calls it missing.
inline constexpr std::chrono::milliseconds patience{60'000};
// The same in the milliseconds that QTest::qWaitFor takes.
inline constexpr int patience_ms = static_cast<int>(patience.count());

// Polls `condition` (on this thread, with no event loop) until it holds or `timeout` has
// passed; returns whether it holds.
template <typename Condition>
bool wait_until(Condition condition, std::chrono::milliseconds timeout = patience) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return condition();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // between two looks
    }
    return true;
}

}  // namespace testing_support
