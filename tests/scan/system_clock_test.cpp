/*
 * Checks that a long wait is handed out in limited pieces and that a worker's wait ends when the
 * worker may no longer run. The piece tests only record what for_each_sleep hands to its callback,
 * so they take no real time. The clock tests tie a SystemClock to worker 1 and steer it through
 * the running flag and current_worker of a shared RunState.
 */
#include "scan/system_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <numeric>

namespace scan {
namespace {

// Returning true asks for the next piece, so the whole wait is collected.
std::vector<double> pieces_of(double seconds) {
    std::vector<double> pieces;
    for_each_sleep(seconds, [&](double piece) {
        pieces.push_back(piece);
        return true;
    });
    return pieces;
}

TEST(SystemClock, LongWaitsAreMadeOfPiecesThatAddUpToThem) {
    const std::vector<double> pieces = pieces_of(200000.5);
    // Three pieces can cover 200000.5 seconds only if longest_sleep is at least about 66667
    // seconds.
    ASSERT_EQ(pieces.size(), 3u);
    for (double piece : pieces) {
        EXPECT_LE(piece, longest_sleep);
    }
    EXPECT_GE(std::accumulate(pieces.begin(), pieces.end(), 0.0), 200000.5);
}

TEST(SystemClock, ShortWaitsAreOnePiece) {
    EXPECT_EQ(pieces_of(0.7), std::vector<double>{0.7});
    EXPECT_EQ(pieces_of(1e-300), std::vector<double>{1e-300});
}

TEST(SystemClock, SleepsAtLeastTheTimeAsked) {
    RunState state;
    state.running = true;
    state.current_worker = 1;
    SystemClock clock(state, 1);
    const auto start = std::chrono::steady_clock::now();
    clock.sleep_for(0.05);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

// A worker that can no longer scan has nothing left to do in its wait, however long.
TEST(SystemClock, WaitEndsOnceTheWorkerIsStoppedOrReplaced) {
    for (const bool replace : {false, true}) {
        RunState state;
        state.running = true;
        state.current_worker = 1;
        SystemClock clock(state, 1);
        auto waited = std::async(std::launch::async, [&] { clock.sleep_for(1e308); });
        // A timeout is the wanted result here: it shows that the wait is still blocked before the
        // state changes.
        EXPECT_EQ(waited.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
        if (replace) {
            state.current_worker = 2;
        } else {
            state.running = false;
        }
        // The state is changed first, so that a wait woken by this call finds the new value.
        state.notify_change();
        EXPECT_EQ(waited.wait_for(std::chrono::seconds(30)), std::future_status::ready)
            << (replace ? "replaced" : "stopped") << " worker still waiting";
        // The destructor of a future from std::async blocks until its task ends. Leaving the scope
        // with the wait still going would hang the test run, so the process is ended instead.
        if (waited.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            std::abort();  // the wait would never end
        }
    }
}

TEST(SystemClock, WaitOfAWorkerThatIsNotCurrentEndsAtOnce) {
    for (const bool running : {false, true}) {
        RunState state;
        state.running = running;
        state.current_worker = 2;
        SystemClock clock(state, 1);
        // Returning is the whole check; a wait that did not end would hang here.
        clock.sleep_for(1e308);  // returns
    }
}

TEST(SystemClock, LongWaitStopsAtThePieceThatEndsIt) {
    std::vector<double> pieces;
    for_each_sleep(3 * longest_sleep, [&](double piece) {
        pieces.push_back(piece);
        // False at the second piece must stop the loop, although a third of the time is still
        // left.
        return pieces.size() < 2;
    });
    EXPECT_EQ(pieces.size(), 2u);
}

}  // namespace
}  // namespace scan
