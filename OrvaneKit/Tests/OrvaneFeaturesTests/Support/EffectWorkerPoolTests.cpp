/*
 * Tests EffectWorkerPool with Blockers, whose items block on a shared condition variable until
 * released and count how many started and finished. One test checks that 24 blocking items all run
 * at once under the default limits. The other caps the pool at two threads and checks that the
 * third item waits and that one issue is reported.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "OrvaneFeatures/Support/EffectWorkerPool.hpp"
#include "Support/FailOnIssues.hpp"
#include "Support/IssueRecorder.hpp"

namespace orvane::testing {
namespace {

using namespace std::chrono_literals;

// Items that block until released, counting how many have started.
class Blockers {
 public:
  // Each item records its start, then sleeps until release; notify_all wakes both the waiting test
  // and the other items.
  std::function<void()> item() {
    return [this] {
      std::unique_lock lock(mutex_);
      ++started_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return released_; });
      ++finished_;
      changed_.notify_all();
    };
  }
  bool waitStarted(int count) {
    std::unique_lock lock(mutex_);
    // Waits up to 5s and returns false on timeout, so the test fails instead of hanging.
    return changed_.wait_for(lock, 5s, [&] { return started_ >= count; });
  }
  bool waitFinished(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 5s, [&] { return finished_ >= count; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int started_ = 0;
  int finished_ = 0;
  bool released_ = false;
};

TEST(EffectWorkerPool, LongBlockingItemsDoNotStarveTheOnesAfterThem) {
  FailOnIssues failOnIssues;
  Blockers blockers;
  EffectWorkerPool pool;
  for (int item = 0; item < 24; ++item) pool.execute(blockers.item());
  // All 24 must be running together before any is released, so none waited behind a blocked one.
  EXPECT_TRUE(blockers.waitStarted(24));
  blockers.release();
  EXPECT_TRUE(blockers.waitFinished(24));
}

TEST(EffectWorkerPool, AtItsBoundWorkWaitsForAFreeThreadAndThatIsReported) {
  IssueRecorder issues;
  Blockers blockers;
  {
    EffectWorkerPool pool(EffectWorkerPool::Limits{.maxThreads = 2, .idleTimeout = 10s});
    for (int item = 0; item < 3; ++item) pool.execute(blockers.item());
    ASSERT_TRUE(blockers.waitStarted(2));
    EXPECT_EQ(pool.threadCount(), 2u);
    blockers.release();
    EXPECT_TRUE(blockers.waitFinished(3));
  }
  // The recorder outlives the pool, so the single report counted is the one made while the third
  // item waited for a free thread.
  EXPECT_EQ(countContaining(issues.take(), "effect threads is busy"), 1u);
}

}  // namespace
}  // namespace orvane::testing
