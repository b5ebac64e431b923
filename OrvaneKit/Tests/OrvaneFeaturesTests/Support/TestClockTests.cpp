#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stop_token>
#include <thread>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneFeatures/Support/TestClock.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;

TEST(TestClock, ASleeperWakesWhenTheClockReachesItsDeadlineAndNotBefore) {
  TestClock clock;
  std::jthread early([&] { clock.sleep(5s, {}); });
  std::jthread late([&] { clock.sleep(10s, {}); });
  ASSERT_TRUE(clock.waitForSleepers(2));
  clock.advance(5s);
  early.join();
  // The other one is still inside sleep: it cannot leave before 10 s.
  EXPECT_EQ(clock.sleeperCount(), 1u);
  EXPECT_EQ(clock.now().time_since_epoch(), 5s);
  clock.advance(5s);
  late.join();
  EXPECT_EQ(clock.sleeperCount(), 0u);
}

TEST(TestClock, AStopRequestWakesASleeperWithCancellation) {
  TestClock clock;
  std::stop_source stop;
  std::atomic<bool> cancelled = false;
  std::jthread sleeper([&] {
    try {
      clock.sleep(1h, stop.get_token());
    } catch (const CancellationError&) {
      cancelled = true;
    }
  });
  ASSERT_TRUE(clock.waitForSleepers(1));
  stop.request_stop();
  sleeper.join();
  EXPECT_TRUE(cancelled);

  // Already stopped: throws at once, whatever the duration.
  EXPECT_THROW(clock.sleep(0s, stop.get_token()), CancellationError);
  EXPECT_THROW(clock.sleep(-1s, stop.get_token()), CancellationError);
  // Not stopped and already due: returns at once.
  clock.sleep(0s, {});
}

TEST(TestClock, ATimelineCatchesUpWithTimeThatPassedWhileItsTaskWasAwake) {
  TestClock clock;
  std::stop_source stop;
  clock.beginTimeline(stop.get_token());
  clock.advance(3s);  // before the task went to sleep at all
  std::atomic<int> completed = 0;
  std::jthread task([&] {
    for (int sleep = 0; sleep < 4; ++sleep) {
      clock.sleep(1s, stop.get_token());
      ++completed;
    }
  });
  ASSERT_TRUE(clock.waitForSleepers(1));
  EXPECT_EQ(completed, 3);  // three seconds had passed: three sleeps were due
  clock.advance(1s);
  task.join();
  EXPECT_EQ(completed, 4);
  clock.endTimeline(stop.get_token());
}

}  // namespace
}  // namespace orvane
