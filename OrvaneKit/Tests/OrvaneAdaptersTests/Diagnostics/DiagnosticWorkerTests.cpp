/*
 * Tests DiagnosticWorker::run, which runs a piece of work on a SerialQueue and waits for it with a
 * time limit and a stop_token. Work that is still queued when the limit passes is skipped, and the
 * caller gets DiagnosticExportError with the timedOut case. A stop request, whether made before or
 * during the wait, gives CancellationError. Errors thrown by the work itself reach the caller
 * unchanged. In every case onFinish runs exactly once, when the queued task leaves the queue,
 * which may be after run has returned; QueueBlocker holds the queue busy so the tests can reach
 * the waiting state.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <thread>

#include "OrvaneCore/Support/Json.hpp"

#include "OrvaneAdapters/Diagnostics/DiagnosticWorker.hpp"
#include "OrvaneTestSupport/Eventually.hpp"

using namespace orvane;
using namespace std::chrono_literals;

namespace {

// Holds a serial queue busy until released.
class QueueBlocker {
 public:
  // The latches are shared with the queued task, which may still be leaving
  // release.wait() when the blocker is gone.
  explicit QueueBlocker(SerialQueue& queue) {
    // The task counts down `started` and then blocks on `release`, which keeps the serial queue
    // from running anything posted after it.
    queue.post([latches = latches_] {
      latches->started.count_down();
      latches->release.wait();
    });
    // Returning only once the task has started means the queue is busy for sure when the
    // constructor ends.
    latches_->started.wait();
  }
  // Releasing in the destructor keeps a forgotten blocker from holding the queue for good.
  ~QueueBlocker() { release(); }
  void release() {
    // The exchange makes release idempotent: only the first call, whether explicit or from the
    // destructor, counts the latch down.
    if (!released_.exchange(true)) latches_->release.count_down();
  }

 private:
  struct Latches {
    std::latch started{1};
    std::latch release{1};
  };
  std::shared_ptr<Latches> latches_ = std::make_shared<Latches>();
  std::atomic<bool> released_{false};
};

// The time-out case that run must report, used by the tests that expect a time-out.
DiagnosticExportError::Case timeoutCase() { return DiagnosticExportError::Case::timedOut; }

}  // namespace

TEST(DiagnosticWorker, ReturnsTheValueAfterOnFinishHasRun) {
  SerialQueue queue("test.worker");
  bool finished = false;
  // The value of the work is returned, and onFinish has already run by the time run returns.
  int value = DiagnosticWorker::run(
      queue, 5s, [&] { finished = true; },
      [&](std::stop_token stop) {
        EXPECT_FALSE(stop.stop_requested());
        EXPECT_TRUE(queue.isCurrent());
        return 7;
      },
      std::stop_token{});
  EXPECT_EQ(value, 7);
  EXPECT_TRUE(finished);
}

TEST(DiagnosticWorker, PassesTheWorksOwnErrorThrough) {
  SerialQueue queue("test.worker");
  int finished = 0;
  EXPECT_THROW(
      DiagnosticWorker::run(
          queue, 5s, [&] { ++finished; },
          [](std::stop_token) -> int { throw std::runtime_error("disk"); }, std::stop_token{}),
      std::runtime_error);
  EXPECT_EQ(finished, 1);
  // An empty onFinish is accepted, and a DiagnosticExportError thrown by the work keeps its own
  // type.
  EXPECT_THROW(DiagnosticWorker::run(
                   queue, 5s, {}, [](std::stop_token) { throw DiagnosticExportError::storage(); },
                   std::stop_token{}),
               DiagnosticExportError);
}

TEST(DiagnosticWorker, TimesOutWhileQueuedAndSkipsTheWork) {
  SerialQueue queue("test.worker");
  QueueBlocker blocker(queue);
  std::atomic<int> finished = 0;
  std::atomic<bool> called = false;
  try {
    // With a 0 s limit and the queue blocked, run gives up at once with the time-out case.
    DiagnosticWorker::run(
        queue, 0s, [&] { ++finished; }, [&](std::stop_token) { called = true; }, std::stop_token{});
    FAIL() << "no time-out";
  } catch (const DiagnosticExportError& error) {
    EXPECT_EQ(error.value(), timeoutCase());
  }
  // onFinish has not run yet because the queued task has not been dequeued.
  EXPECT_EQ(finished, 0);  // the abandoned work has not ended yet
  blocker.release();
  // Queuing an empty task and running it drains everything posted before it, since the queue is
  // serial, so the abandoned task has finished by now.
  queue.run([] {});
  // The work was skipped because its caller had already timed out, yet its onFinish still ran.
  EXPECT_FALSE(called);
  EXPECT_EQ(finished, 1);
}

TEST(DiagnosticWorker, CancellationWhileRunningStopsTheWorkAndDropsTheResult) {
  SerialQueue queue("test.worker");
  std::latch started{1};
  std::latch proceed{1};
  std::stop_source source;
  std::atomic<bool> sawCancellation = false;
  std::atomic<int> finished = 0;
  auto waiter = std::async(std::launch::async, [&] {
    return DiagnosticWorker::run(
        queue, 60s, [&] { ++finished; },
        [&](std::stop_token stop) {
          started.count_down();
          proceed.wait();
          sawCancellation = stop.stop_requested();
          return 1;
        },
        source.get_token());
  });
  started.wait();
  source.request_stop();
  // The waiting caller gets CancellationError without waiting for the work, which is still blocked
  // on `proceed`.
  EXPECT_THROW(waiter.get(), CancellationError);
  EXPECT_EQ(finished, 0);
  proceed.count_down();
  queue.run([] {});
  // The work ran to its end and saw the stop request; its return value of 1 was dropped, and
  // onFinish ran after it finished.
  EXPECT_TRUE(sawCancellation);
  EXPECT_EQ(finished, 1);
}

TEST(DiagnosticWorker, CancelledOnEntryAnswersAtOnceAndStillFinishes) {
  SerialQueue queue("test.worker");
  std::stop_source source;
  source.request_stop();
  std::atomic<int> finished = 0;
  std::atomic<bool> called = false;
  // The token is already stopped, so run throws at once, the work is never called, and onFinish
  // still runs once the queue reaches the task.
  EXPECT_THROW(DiagnosticWorker::run(
                   queue, 5s, [&] { ++finished; }, [&](std::stop_token) { called = true; },
                   source.get_token()),
               CancellationError);
  queue.run([] {});
  EXPECT_FALSE(called);
  EXPECT_EQ(finished, 1);
}

TEST(DiagnosticWorker, StopRequestWhileWaitingAnswersWithCancellation) {
  SerialQueue queue("test.worker");
  QueueBlocker blocker(queue);
  std::stop_source source;
  auto waiter = std::async(std::launch::async, [&] {
    DiagnosticWorker::run(
        queue, 60s, {}, [](std::stop_token) {}, source.get_token());
  });
  // The stop request reaches the waiter while its task is still queued behind the blocker, and the
  // wait ends with CancellationError.
  source.request_stop();
  EXPECT_THROW(waiter.get(), CancellationError);
}

TEST(DiagnosticWorker, OnFinishRunsWhenTheQueueIsDestroyedFirst) {
  std::atomic<int> finished = 0;
  std::future<void> waiter;
  {
    auto queue = std::make_unique<SerialQueue>("test.worker");
    auto blocker = std::make_unique<QueueBlocker>(*queue);
    waiter = std::async(std::launch::async, [&, q = queue.get()] {
      DiagnosticWorker::run(
          *q, 60s, [&] { ++finished; }, [](std::stop_token) {}, std::stop_token{});
    });
    // Wait until the run has been queued behind the blocker.
    ASSERT_TRUE(orvane::testing::eventually([&] { return queue->pendingCount() > 0; }));
    // The blocker is released before the queue is destroyed, and only destroyed afterwards; its
    // shared latches outlive it in case the blocker task is still leaving release.wait().
    blocker->release();
    queue.reset();
    blocker.reset();
  }
  // Either the work ran or it was skipped: onFinish ran exactly once.
  try {
    waiter.get();
  } catch (const CancellationError&) {
  }
  EXPECT_EQ(finished, 1);
}

TEST(DiagnosticWorker, RunsInPlaceOnItsOwnQueue) {
  SerialQueue queue("test.worker");
  int value = queue.run([&] {
    // run is called from a task on the same queue, so it runs the work in place; even a 0 s limit
    // does not lead to a time-out here.
    return DiagnosticWorker::run(
        queue, 0s, {}, [](std::stop_token) { return 3; }, std::stop_token{});
  });
  EXPECT_EQ(value, 3);
}

TEST(DiagnosticWorker, OddTimeouts) {
  // Zero and negative limits have passed at once; one too long to represent
  // never passes.
  for (const std::chrono::nanoseconds passed :
       std::initializer_list<std::chrono::nanoseconds>{0ns, -1s, std::chrono::nanoseconds::min()}) {
    SerialQueue queue("test.worker");
    QueueBlocker blocker(queue);
    try {
      DiagnosticWorker::run(
          queue, passed, {}, [](std::stop_token) {}, std::stop_token{});
      ADD_FAILURE() << "no time-out for " << passed.count();
    } catch (const DiagnosticExportError& error) {
      EXPECT_EQ(error.value(), timeoutCase());
    }
  }
  SerialQueue queue("test.worker");
  auto blocker = std::make_unique<QueueBlocker>(queue);
  auto waiter = std::async(std::launch::async, [&] {
    return DiagnosticWorker::run(
        queue, std::chrono::nanoseconds::max(), {}, [](std::stop_token) { return 5; },
        std::stop_token{});
  });
  while (queue.pendingCount() == 0) std::this_thread::yield();
  // With the largest duration the deadline never comes: run waits until the blocker is gone and
  // then returns the work's 5.
  blocker.reset();
  EXPECT_EQ(waiter.get(), 5);
}
