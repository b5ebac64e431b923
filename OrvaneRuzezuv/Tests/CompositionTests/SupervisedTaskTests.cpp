/*
 * Checks that a `SupervisedTask` holds at most one operation and ends it through the stop token of
 * its `TaskContext`: on `cancel`, on a new `start`, and when the holder is destroyed. Each `Probe`
 * operation records its id in order and counts when it begins. It then blocks until stop is
 * requested and counts again on return. Because the `stopped` counts are read with no wait, the
 * tests show that the holder had already waited for the operation to return by the time its call
 * returned.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <vector>

#include "Composition/SupervisedTask.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneTestSupport/Eventually.hpp"

namespace orvane {
namespace {

using testing::eventually;

// A task that says when it runs and returns once its task context's stop
// token is requested, noting that it saw the stop.
struct Probe {
  std::atomic<int> running{0};
  std::atomic<int> stopped{0};
  // Guarded by `mutex`. The counters are atomics because the test polls them while operations run.
  std::vector<int> order;
  std::mutex mutex;

  SupervisedTask::Operation task(int id) {
    return [this, id] {
      {
        const std::lock_guard lock(mutex);
        order.push_back(id);
      }
      ++running;
      const std::stop_token stop = TaskContext::current().stopToken;
      std::mutex waitMutex;
      std::condition_variable_any condition;
      std::unique_lock lock(waitMutex);
      // The predicate is never true and nothing notifies, so this stop-token overload returns only
      // once a stop is requested.
      condition.wait(lock, stop, [] { return false; });
      ++stopped;
    };
  }
};

TEST(SupervisedTaskTest, CancellingEndsTheTaskThroughItsStopToken) {
  Probe probe;
  SupervisedTask holder;
  EXPECT_FALSE(holder.isHolding());
  holder.start(probe.task(1));
  EXPECT_TRUE(holder.isHolding());
  ASSERT_TRUE(eventually([&] { return probe.running == 1; }));
  holder.cancel();
  // Returned by the time cancel() does.
  EXPECT_EQ(probe.stopped, 1);
  EXPECT_FALSE(holder.isHolding());
  holder.cancel();  // nothing held: nothing happens
}

TEST(SupervisedTaskTest, StartingAgainEndsTheEarlierTaskAndKeepsTheNewOne) {
  Probe probe;
  SupervisedTask holder;
  holder.start(probe.task(1));
  ASSERT_TRUE(eventually([&] { return probe.running == 1; }));
  holder.start(probe.task(2));
  // The second `start` ended the first operation before returning. Operation 2 has not stopped, so
  // `stopped` stays 1 at the next check.
  EXPECT_EQ(probe.stopped, 1);
  ASSERT_TRUE(eventually([&] { return probe.running == 2; }));
  EXPECT_EQ(probe.stopped, 1);
  EXPECT_TRUE(holder.isHolding());
  EXPECT_EQ(probe.order, (std::vector<int>{1, 2}));
}

TEST(SupervisedTaskTest, TheHolderEndsItsTaskBeforeItGoes) {
  Probe probe;
  {
    SupervisedTask holder;
    holder.start(probe.task(1));
    ASSERT_TRUE(eventually([&] { return probe.running == 1; }));
  }
  // Only the holder's destructor, at the end of the block above, could have requested the stop.
  EXPECT_EQ(probe.stopped, 1);
}

}  // namespace
}  // namespace orvane
