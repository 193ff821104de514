#include "scan/engine_shelf.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "scan/failure.h"
#include "support/waiting.h"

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
        std::atomic<int> asked = 0;  // whether it still wants the engine: asked while it waits
        auto waiting = std::async(std::launch::async, [&] {
            auto next = shelf.take([&] {
                ++asked;
                return true;
            });
            EXPECT_TRUE(given_back);
            return next.has_value() ? &**next : nullptr;
        });
        EXPECT_TRUE(testing_support::wait_until([&] { return asked > 0; }))
            << "the second worker does not wait for the engine";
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

// The data is checked before each loading; a check that fails keeps the engine from being
// loaded, and the next worker checks again (the user may have mended the data meanwhile).
TEST(EngineShelf, CheckedDataIsLoadedAndFailedChecksAreMadeAgain) {
    int checks = 0;
    bool sound = false;
    EngineShelf shelf("", [&](const std::string& data_path) {
        EXPECT_EQ(data_path, "");
        ++checks;
        if (!sound) {
            throw Failure("damaged", "повреждены");
        }
    });
    EXPECT_THROW(shelf.take([] { return true; }), Failure);
    EXPECT_THROW(shelf.take([] { return true; }), Failure);
    EXPECT_EQ(checks, 2);
    sound = true;
    EXPECT_TRUE(shelf.take([] { return true; }).has_value());
    EXPECT_TRUE(shelf.take([] { return true; }).has_value());
    EXPECT_EQ(checks, 3) << "a loaded engine is not checked again";
}

// Loaded ahead, the engine is the one the first worker gets; a preload that fails leaves
// the failure for the worker to report.
TEST(EngineShelf, PreloadedEngineServesTheFirstWorker) {
    int checks = 0;
    EngineShelf shelf("", [&](const std::string&) { ++checks; });
    shelf.preload();
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(shelf.take([] { return true; }).has_value());
    EXPECT_EQ(checks, 1) << "the engine was loaded twice";

    EngineShelf failing("", [](const std::string&) { throw Failure("damaged", "повреждены"); });
    failing.preload();
    EXPECT_THROW(failing.take([] { return true; }), Failure);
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
