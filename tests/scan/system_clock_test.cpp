#include "scan/system_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>

namespace scan {
namespace {

std::vector<double> pieces_of(double seconds) {
    std::vector<double> pieces;
    for_each_sleep(seconds, [&](double piece) { pieces.push_back(piece); });
    return pieces;
}

TEST(SystemClock, LongWaitsAreMadeOfPiecesThatAddUpToThem) {
    const std::vector<double> pieces = pieces_of(200000.5);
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
    SystemClock clock;
    const auto start = std::chrono::steady_clock::now();
    clock.sleep_for(0.05);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

}  // namespace
}  // namespace scan
