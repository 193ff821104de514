/*
 * Drives a shared screen through its life without a desktop: streams are announced, pictures
 * arrive, waiting workers are let go, points are mapped to monitors, and the session ends with a
 * reason. The fixture's `begin_streams` has to come before `set_frame`, and sharing starts only
 * when the last stream has its picture. Some tests wait on a second thread while the test thread
 * changes the state, so a missed wake-up shows as a hang in `join`. The last test covers
 * `wait_for_result` alone, with bare promises.
 */
#include "platform/portal/shared_screen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace platform {
namespace {

QImage frame(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so it is filled to give every run the same picture.
    image.fill(qRgb(10, 20, 30));
    return image;
}

// A shared screen whose clicks are noted and answered at once.
class SharedScreenTest : public testing::Test {
  protected:
    std::vector<StreamTarget> clicks;
    // The future keeps the shared state alive after the local promise is gone, and the value is
    // already set, so a click never waits.
    SharedScreen screen{[this](const StreamTarget& target) {
        clicks.push_back(target);
        std::promise<void> done;
        done.set_value();
        return done.get_future();
    }};
    const std::function<bool()> always = [] { return true; };
    const std::function<bool()> never = [] { return false; };

    void share_two_monitors() {
        screen.begin_streams({{11, QRect(0, 0, 8, 6)}, {12, QRect(8, 0, 4, 4)}});
        // The first argument is the stream's place in the list given to `begin_streams`, not its
        // node id (11 or 12).
        screen.set_frame(0, frame(8, 6));
        screen.set_frame(1, frame(4, 4));
    }
};

TEST_F(SharedScreenTest, SharesOnceEveryStreamHasSentAPicture) {
    screen.begin_streams({{11, QRect(0, 0, 8, 6)}, {12, QRect(8, 0, 4, 4)}});
    EXPECT_FALSE(screen.sharing());
    EXPECT_TRUE(screen.monitors().empty()) << "no grid before the pictures";
    screen.set_frame(1, frame(4, 4));
    EXPECT_FALSE(screen.sharing());
    EXPECT_FALSE(screen.wait_until_sharing(never));
    screen.set_frame(0, frame(8, 6));
    EXPECT_TRUE(screen.sharing());
    EXPECT_TRUE(screen.wait_until_sharing(always));
    // The bounding box of both monitors: 8 + 4 = 12 wide, and 6 high from the taller one.
    EXPECT_EQ(screen.screen_area(), (scan::Region{0, 0, 12, 6}));
    EXPECT_EQ(screen.monitors().size(), 2u);
}

TEST_F(SharedScreenTest, AWaitingWorkerGoesOnWhenTheLastPictureComes) {
    screen.begin_streams({{11, QRect(0, 0, 8, 6)}});
    std::atomic<bool> shared{false};
    std::thread worker([&] { shared = screen.wait_until_sharing(always); });
    screen.set_frame(0, frame(8, 6));
    worker.join();
    EXPECT_TRUE(shared);
}

TEST_F(SharedScreenTest, AWaitingWorkerStopsWhenNoLongerWanted) {
    screen.begin_streams({{11, QRect(0, 0, 8, 6)}});
    std::atomic<bool> wanted{true};
    // Starts as true so that the final false can only come from the call.
    std::atomic<bool> shared{true};
    std::thread worker([&] { shared = screen.wait_until_sharing([&] { return wanted.load(); }); });
    // Nothing notifies the screen here, so a worker already waiting must check the predicate again
    // by itself.
    wanted = false;
    worker.join();
    EXPECT_FALSE(shared);
}

TEST_F(SharedScreenTest, AnEndedSessionGivesItsFirstReasonToEveryUse) {
    share_two_monitors();
    screen.end(scan::Failure("the desktop ended the screen sharing session", "завершён"));
    // A later end must not replace the first reason.
    screen.end(scan::Failure("the program is closing", "закрывается"));
    EXPECT_TRUE(screen.ended());
    EXPECT_FALSE(screen.sharing());
    ASSERT_TRUE(screen.end_reason().has_value());
    EXPECT_STREQ(screen.end_reason()->what(), "the desktop ended the screen sharing session");
    const std::vector<std::function<void()>> uses{
        [&] { screen.wait_until_sharing(always); },
        [&] { screen.screen_area(); },
        [&] {
            screen.capture_area({0, 0, 4, 4});
        },
        [&] {
            screen.target_of({1, 1});
        },
    };
    for (const auto& use : uses) {
        try {
            use();
            ADD_FAILURE() << "no error after the end";
        } catch (const scan::Failure& error) {
            EXPECT_STREQ(error.what(), "the desktop ended the screen sharing session");
            EXPECT_EQ(error.russian(), "завершён") << "the window shows the reason in Russian";
        }
    }
    // Unlike the uses above, these two give an empty result after the end instead of throwing.
    EXPECT_TRUE(screen.monitors().empty());
    EXPECT_TRUE(screen.compose().isNull());
}

TEST_F(SharedScreenTest, AWaitingWorkerLearnsWhySharingNeverBegan) {
    screen.begin_streams({{11, QRect(0, 0, 8, 6)}});
    std::string reason;
    // The failure is caught inside the thread, since an exception leaving a `std::thread`
    // terminates the process. `reason` is read only after `join`, so it needs no lock.
    std::thread worker([&] {
        try {
            screen.wait_until_sharing(always);
        } catch (const scan::Failure& error) {
            reason = error.russian();
        }
    });
    screen.end(scan::Failure("screen sharing was refused by the desktop", "отказано"));
    worker.join();
    EXPECT_EQ(reason, "отказано");
}

TEST_F(SharedScreenTest, ClicksAimAtTheMonitorThatShowsThePoint) {
    share_two_monitors();
    // The second monitor starts at x = 8, so 9 becomes 9 - 8 = 1 within it.
    EXPECT_EQ(screen.target_of({9, 3}).node_id, 12u);
    EXPECT_EQ(screen.target_of({9, 3}).x, 1);
    // Below the smaller monitor no monitor shows anything.
    EXPECT_THROW(screen.target_of({9, 5}), scan::Failure);
}

TEST(WaitForResult, EndsWithTheResultOrWhenNoLongerWanted) {
    std::promise<void> never_set;
    std::future<void> pending = never_set.get_future();
    // `never_set` stays alive, so the future is never ready and only the predicate ends the wait.
    // The future must remain valid, as the next call uses it again.
    EXPECT_FALSE(wait_for_result(
        pending, [] { return false; }, std::nullopt, scan::Failure("late", "поздно")));
    EXPECT_THROW(wait_for_result(
                     pending, [] { return true; }, std::chrono::milliseconds(0),
                     scan::Failure("late", "поздно")),
                 scan::Failure);

    std::promise<void> failed;
    failed.set_exception(std::make_exception_ptr(std::runtime_error("refused")));
    std::future<void> refused = failed.get_future();
    EXPECT_THROW(wait_for_result(
                     refused, [] { return true; }, std::nullopt, scan::Failure("late", "поздно")),
                 std::runtime_error);

    // A result that is already there wins over a predicate that says stop.
    std::promise<void> done;
    done.set_value();
    std::future<void> ready = done.get_future();
    EXPECT_TRUE(wait_for_result(
        ready, [] { return false; }, std::nullopt, scan::Failure("late", "поздно")));
}

}  // namespace
}  // namespace platform
