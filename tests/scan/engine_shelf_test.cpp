#include "scan/engine_shelf.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "scan/failure.h"

namespace scan {
namespace {

TEST(EngineShelf, OneEngineIsLoadedAndLentToOneWorkerAtATime) {
    EngineShelf shelf("");
    const Recogniser* first = nullptr;
    {
        auto lease = shelf.take([] { return true; });
        ASSERT_TRUE(lease.has_value());
        first = &**lease;
        // Another worker meanwhile: one that is stopped gives up at once...
        EXPECT_FALSE(shelf.take([] { return false; }).has_value());
        // ...and one that may go on gets the same engine once the first gives it back.
        std::atomic<bool> given_back = false;
        auto waiting = std::async(std::launch::async, [&] {
            auto next = shelf.take([] { return true; });
            EXPECT_TRUE(given_back);
            return next.has_value() ? &**next : nullptr;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        given_back = true;
        lease.reset();
        EXPECT_EQ(waiting.get(), first);
    }
    auto again = shelf.take([] { return true; });
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(&**again, first) << "a second engine was loaded";
}

TEST(EngineShelf, FailedLoadingLeavesTheShelfFree) {
    const auto empty = std::filesystem::path(testing::TempDir()) / "shelf-without-tessdata";
    std::filesystem::create_directories(empty);
    EngineShelf shelf(empty.string());
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THROW(shelf.take([] { return true; }), std::runtime_error) << attempt;
    }
}

TEST(EngineShelf, LooksForTheDataEachTimeItLoadsTheEngine) {
    const auto place = std::filesystem::path(testing::TempDir()) / "shelf-places";
    std::filesystem::remove_all(place);
    std::filesystem::create_directories(place);
    EngineShelf shelf(std::vector<EngineDataPlace>{{place.string(), "a test's", "теста"}});
    try {
        shelf.take([] { return true; });
        FAIL() << "an engine was loaded without data";
    } catch (const Failure& failure) {
        EXPECT_NE(failure.russian().find(place.string()), std::string::npos) << failure.russian();
    }
}

}  // namespace
}  // namespace scan
