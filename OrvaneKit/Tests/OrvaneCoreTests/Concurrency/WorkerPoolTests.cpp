/*
 * Tests WorkerPool, which starts threads only on demand, up to maxThreads. Tasks beyond that bound
 * wait in a queue of up to maxQueued entries, and further submissions are refused. onSaturated
 * fires once each time tasks start having to wait. Each task gets its own stop token plus the
 * submitter's TaskContext. Destruction stops running tasks, drops queued ones and joins, and
 * threads exit after idleTimeout. Gate holds tasks at known points so that the pool's counts can
 * be checked while they run.
 */
#include "OrvaneCore/Concurrency/WorkerPool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneTestSupport/Eventually.hpp"

namespace orvane::worker_pool_tests {
namespace {

using namespace std::chrono_literals;

// Tasks that tell when they run and wait until the test releases them, or
// until their stop when they honour it.
class Gate {
 public:
  // Each task counts its entry, waits for release (or for its own stop when honoursStop), then
  // counts its exit; notify_all after each count wakes waitUntilEntered and waitUntilLeft.
  WorkerPool::Task task(bool honoursStop = true) {
    return [this, honoursStop](std::stop_token stop) {
      std::unique_lock lock(mutex_);
      ++entered_;
      condition_.notify_all();
      // A default stop_token can never be stopped, so with honoursStop false the wait ends only on
      // release. A stopped task counts as left even though release never came.
      condition_.wait(lock, honoursStop ? stop : std::stop_token{}, [&] { return released_; });
      ++left_;
      condition_.notify_all();
    };
  }
  void waitUntilEntered(int count) {
    std::unique_lock lock(mutex_);
    condition_.wait(lock, [&] { return entered_ >= count; });
  }
  void waitUntilLeft(int count) {
    std::unique_lock lock(mutex_);
    condition_.wait(lock, [&] { return left_ >= count; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    condition_.notify_all();
  }
  int entered() {
    std::lock_guard lock(mutex_);
    return entered_;
  }
  int left() {
    std::lock_guard lock(mutex_);
    return left_;
  }

 private:
  std::mutex mutex_;
  // condition_variable_any is needed because std::condition_variable has no wait overload taking a
  // stop_token.
  std::condition_variable_any condition_;
  int entered_ = 0;
  int left_ = 0;
  // Never reset, so after release every task from this Gate, current or later, passes straight
  // through.
  bool released_ = false;
};

// The defaults, an unbounded queue and a 10 s idle timeout, keep threads alive and tasks accepted
// for the length of a test unless a test narrows them.
WorkerPool::Options options(std::size_t maxThreads,
                            std::size_t maxQueued = WorkerPool::unboundedQueue,
                            std::chrono::milliseconds idle = 10s) {
  WorkerPool::Options options;
  options.label = "test.pool";
  options.maxThreads = maxThreads;
  options.maxQueued = maxQueued;
  options.idleTimeout = idle;
  return options;
}

TEST(WorkerPool, LongTasksLeaveThreadsForShortOnesUpToTheBoundThenQueue) {
  Gate gate;
  WorkerPool pool(options(3));
  // No thread exists until the first submission.
  EXPECT_EQ(pool.threadCount(), 0u);  // none before they are needed
  ASSERT_TRUE(pool.submit(gate.task()));
  ASSERT_TRUE(pool.submit(gate.task()));
  gate.waitUntilEntered(2);
  // Two tasks hold their threads; a short one still runs at once.
  std::promise<void> shortRan;
  // Two threads are held, but the bound is 3, so a third thread starts for the short task at once.
  ASSERT_TRUE(pool.submit([&](std::stop_token) { shortRan.set_value(); }));
  EXPECT_EQ(shortRan.get_future().wait_for(10s), std::future_status::ready);

  ASSERT_TRUE(pool.submit(gate.task()));
  gate.waitUntilEntered(3);
  // The bound is reached: the next one waits for a thread.
  ASSERT_TRUE(pool.submit(gate.task()));
  // Three gated tasks hold all three threads, so the fourth waits: 3 threads, 3 busy, 1 queued.
  EXPECT_EQ(pool.queuedCount(), 1u);
  EXPECT_EQ(pool.threadCount(), 3u);
  EXPECT_EQ(pool.busyCount(), 3u);
  gate.release();
  // All four gated tasks finish: the three running ones plus the queued one, which ran only after
  // a thread freed up.
  gate.waitUntilLeft(4);
  EXPECT_EQ(gate.entered(), 4);
}

// The two waiting tasks form one saturation episode and count once. After the pool drains to no
// busy thread, a new wait starts a second episode.
TEST(WorkerPool, SaysOncePerEpisodeWhenTasksMustWaitForAThread) {
  int saturated = 0;  // the submitting thread's only
  Gate first;
  Gate waiting;
  Gate again;
  WorkerPool::Options limited = options(1);
  limited.onSaturated = [&] { ++saturated; };
  WorkerPool pool(limited);
  ASSERT_TRUE(pool.submit(first.task()));
  first.waitUntilEntered(1);
  // The first task found a free thread, so nothing had to wait.
  EXPECT_EQ(saturated, 0);
  ASSERT_TRUE(pool.submit(waiting.task()));
  ASSERT_TRUE(pool.submit(waiting.task()));
  // Both tasks queued behind the busy thread, yet only one notification was made.
  EXPECT_EQ(saturated, 1);
  first.release();
  waiting.waitUntilEntered(1);
  // The last waiting task has its thread only when the one before it ends.
  waiting.release();
  waiting.waitUntilLeft(2);
  // Waits (bounded) for the thread to be back in the pool: a task it has not
  // yet come back from still holds it.
  ASSERT_TRUE(orvane::testing::eventually([&] { return pool.busyCount() == 0; }));
  ASSERT_TRUE(pool.submit(again.task()));
  again.waitUntilEntered(1);
  ASSERT_TRUE(pool.submit(again.task()));
  // The second again task had to wait for the single thread, which begins a new episode, so the
  // count reaches 2.
  EXPECT_EQ(saturated, 2);
  again.release();
}

// With maxQueued 1, one running task and one waiting task are accepted and a third is refused. The
// refused closure is destroyed without running, which use_count 1 shows.
TEST(WorkerPool, RefusesBeyondItsQueueAndReleasesTheRefusedTaskUnrun) {
  Gate gate;
  WorkerPool pool(options(1, 1));
  ASSERT_TRUE(pool.submit(gate.task()));
  gate.waitUntilEntered(1);
  ASSERT_TRUE(pool.submit(gate.task()));  // waits
  auto held = std::make_shared<int>(0);
  EXPECT_FALSE(pool.submit([held](std::stop_token) { ADD_FAILURE() << "refused task ran"; }));
  EXPECT_EQ(held.use_count(), 1);
  gate.release();
  gate.waitUntilLeft(2);

  Gate busy;
  // maxQueued 0 means nothing may wait: a task is accepted only if a thread can take it now.
  WorkerPool refusing(options(1, 0));
  ASSERT_TRUE(refusing.submit(busy.task()));
  busy.waitUntilEntered(1);
  EXPECT_FALSE(refusing.submit([](std::stop_token) {}));
  busy.release();
}

// A stop_source passed to submit stops only its own task; the submitter's scoped stop token does
// not become the task's token.
TEST(WorkerPool, EachTaskHasItsOwnStopTokenAndTheSubmittersContext) {
  Gate gate;
  WorkerPool pool(options(4));
  std::stop_source first;
  std::stop_source second;
  ASSERT_TRUE(pool.submit(gate.task(), first));
  ASSERT_TRUE(pool.submit(gate.task(), second));
  gate.waitUntilEntered(2);
  first.request_stop();
  // Only the first task ends; the second stays blocked until its own source is stopped at the end.
  gate.waitUntilLeft(1);  // only the stopped one ends
  EXPECT_EQ(gate.left(), 1);

  std::stop_source submitter;
  std::stop_source own;
  std::promise<bool> seen;
  {
    // The scopes set the submitter's context; inside the task, the context's stopToken is the
    // task's own token, while the origin carries over from the submitter.
    TaskContext::StopScope scope(submitter.get_token());
    TaskContext::OriginScope origin(DiagnosticOrigin::automation);
    pool.submit(
        [&, own](std::stop_token stop) {
          const TaskContext& context = TaskContext::current();
          seen.set_value(context.stopToken == stop && stop == own.get_token() &&
                         context.origin == DiagnosticOrigin::automation);
        },
        own);
  }
  EXPECT_TRUE(seen.get_future().get());
  // Ends the remaining gated task before the pool is destroyed.
  second.request_stop();
}

// The running gated task honours stop, so destruction can join it. The waiting task never runs:
// its source is stopped and its closure is released.
TEST(WorkerPool, ShutdownStopsRunningTasksDropsWaitingOnesAndJoins) {
  Gate gate;
  auto pool = std::make_unique<WorkerPool>(options(1));
  ASSERT_TRUE(pool->submit(gate.task()));
  gate.waitUntilEntered(1);
  std::stop_source waiting;
  auto held = std::make_shared<int>(0);
  ASSERT_TRUE(
      pool->submit([held](std::stop_token) { ADD_FAILURE() << "dropped task ran"; }, waiting));
  // reset blocks until the worker has joined, which happens because destruction stops the running
  // gated task.
  pool.reset();
  gate.waitUntilLeft(1);
  EXPECT_TRUE(waiting.stop_requested());
  EXPECT_EQ(held.use_count(), 1);
}

// A CancellationError thrown by a task is absorbed without ending the pool, and the next task
// still runs. A 1 ms idle timeout lets both threads exit soon afterwards.
TEST(WorkerPool, CancellationEndsATaskQuietlyAndIdleThreadsEnd) {
  WorkerPool pool(options(2, WorkerPool::unboundedQueue, 1ms));
  std::promise<void> after;
  ASSERT_TRUE(pool.submit([](std::stop_token) { throw CancellationError{}; }));
  ASSERT_TRUE(pool.submit([&](std::stop_token) { after.set_value(); }));
  after.get_future().get();
  // Waits (bounded) for the threads' idle time to pass.
  EXPECT_TRUE(orvane::testing::eventually([&] { return pool.threadCount() == 0; }));
  // A new task starts a thread again.
  std::promise<void> again;
  ASSERT_TRUE(pool.submit([&](std::stop_token) { again.set_value(); }));
  EXPECT_EQ(again.get_future().wait_for(10s), std::future_status::ready);
}

}  // namespace
}  // namespace orvane::worker_pool_tests
