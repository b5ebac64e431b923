/*
 * Tests SerialQueue, which runs items one at a time, in posting order, on a thread of its own.
 * post enqueues work with an optional cancel callback, while run and runUntil block the caller
 * until a result comes back or an exception is rethrown. A call made from the queue's own thread
 * runs in place. A caller that gives up by stop or deadline has its item skipped. Destruction
 * cancels pending items and refuses new posts, but lets the running item finish. An optional
 * wrapper is applied to each item on the posting thread; captureTaskContext uses this to carry the
 * poster's TaskContext onto the queue thread for that item only.
 */
#include "OrvaneCore/Concurrency/SerialQueue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneTestSupport/Eventually.hpp"

namespace orvane::serial_queue_tests {
namespace {

using namespace std::chrono_literals;

// A distinct exception type, so EXPECT_THROW proves that run rethrows the item's own type rather
// than some generic error.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// order, threads and overlapped are written on the queue thread without locks and read here only
// after the final run has returned.
TEST(SerialQueue, RunsItemsOneAtATimeInPostingOrderOnItsOwnThread) {
  SerialQueue queue("test.order");
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  std::atomic<int> running = 0;
  bool overlapped = false;
  for (int i = 0; i < 200; ++i) {
    queue.post([&, i] {
      // running counts items currently inside a body; any value above 1 would mean two items
      // overlapped.
      overlapped |= ++running > 1;
      order.push_back(i);
      threads.push_back(std::this_thread::get_id());
      --running;
    });
  }
  queue.run([] {});  // everything posted before it has run
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
  }
  EXPECT_FALSE(overlapped);
  for (auto id : threads) {
    EXPECT_EQ(id, threads.front());
  }
  // The items ran on a thread other than the test's, and isCurrent is false when asked from
  // outside the queue thread.
  EXPECT_NE(threads.front(), std::this_thread::get_id());
  EXPECT_FALSE(queue.isCurrent());
}

// run passes back the item's value, including a move-only return and a move-only captured
// callable, and rethrows whatever the item threw. runUntil does the same: its value compares equal
// to 1, and for void work it yields true.
TEST(SerialQueue, RunReturnsTheResultOrRethrows) {
  SerialQueue queue;
  EXPECT_EQ(queue.run([] { return 42; }), 42);
  EXPECT_EQ(*queue.run([] { return std::make_unique<std::string>("moved"); }), "moved");
  auto owned = std::make_unique<int>(3);
  EXPECT_EQ(queue.run([owned = std::move(owned)] { return *owned; }), 3);
  EXPECT_THROW(queue.run([]() -> int { throw Failure("work failed"); }), Failure);
  EXPECT_THROW(queue.run([] { throw CancellationError{}; }), CancellationError);
  EXPECT_THROW(queue.runUntil([]() { throw Failure("x"); }, Deadline::never()), Failure);
  EXPECT_EQ(queue.runUntil([] { return 1; }, Deadline::never()), 1);
  EXPECT_TRUE(queue.runUntil([] {}, Deadline::never()));
  // The queue still works after items that threw.
  EXPECT_EQ(queue.run([] { return 7; }), 7);
}

// A nested wait for the queue from its own thread could never finish, so run and runUntil run in
// place here; even a deadline already past (0ms) does not stop runUntil, giving 1 + 2 = 3.
TEST(SerialQueue, RunOnTheQueueItselfRunsInPlace) {
  SerialQueue queue;
  auto result = queue.run([&] {
    EXPECT_TRUE(queue.isCurrent());
    return queue.run([] { return 1; }) + *queue.runUntil([] { return 2; }, Deadline::after(0ms));
  });
  EXPECT_EQ(result, 3);
}

// Both ways of giving up are checked: a stop token that is already stopped, and a deadline that
// has already passed.
TEST(SerialQueue, CallerThatGivesUpSkipsItsItem) {
  for (bool byStop : {false, true}) {
    SCOPED_TRACE(byStop);
    SerialQueue queue;
    std::latch gate(1);
    // Holding the queue thread on the gate keeps the next item pending while its caller gives up.
    queue.post([&] { gate.wait(); });
    bool ran = false;
    if (byStop) {
      std::stop_source stop;
      stop.request_stop();
      EXPECT_THROW(queue.run([&] { ran = true; }, stop.get_token()), CancellationError);
    } else {
      // With the deadline already reached, runUntil returns a false value instead of a result.
      EXPECT_FALSE(queue.runUntil([&] { ran = true; }, Deadline::after(0ms)));
    }
    gate.count_down();
    // This empty run queues behind the abandoned item, so once it returns that item would already
    // have run; ran still false shows it was skipped.
    queue.run([] {});
    EXPECT_FALSE(ran);
  }
}

TEST(SerialQueue, DestructionCancelsPendingWorkAndFinishesTheRunningItem) {
  auto queue = std::make_unique<SerialQueue>("test.destroy");
  // unique_ptr::reset lets go of the pointer before the destructor runs.
  SerialQueue* const raw = queue.get();
  std::latch started(1);
  std::latch gate(1);
  bool runningFinished = false;
  bool postDuringShutdown = true;
  bool lateCancelRan = false;
  // The first item signals that it has started, blocks on the gate, and after release posts again
  // while the destructor is running.
  queue->post([&] {
    started.count_down();
    gate.wait();
    runningFinished = true;
    // The late post returns false, and its cancel callback runs instead of the work.
    postDuringShutdown = raw->post([] {}, [&] { lateCancelRan = true; });
  });
  started.wait();

  bool plainRan = false;
  int plainCancelled = 0;
  // The second argument is the cancel callback, which must run exactly once when destruction drops
  // this item.
  queue->post([&] { plainRan = true; }, [&] { ++plainCancelled; });
  bool runThrewCancellation = false;
  bool runRan = false;
  // This run call blocks behind the gated item until the destructor releases it with
  // CancellationError.
  std::thread caller([&] {
    try {
      raw->run([&] { runRan = true; });
    } catch (const CancellationError&) {
      runThrewCancellation = true;
    }
  });
  // Both the plain item and run's item must be queued before destruction starts; eventually polls
  // for a bounded time.
  ASSERT_TRUE(orvane::testing::eventually([&] { return queue->pendingCount() >= 2; }));

  // Destruction runs on its own thread because it waits for the gated running item, which the test
  // releases only after caller has returned.
  std::thread destroyer([&] { queue.reset(); });
  // The run caller is released by the destructor while the first item still blocks.
  caller.join();
  // Opening the gate only after caller has returned shows that the destructor cancelled run's item
  // while the first item was still running.
  gate.count_down();
  destroyer.join();

  EXPECT_TRUE(runThrewCancellation);
  EXPECT_FALSE(runRan);
  EXPECT_FALSE(plainRan);
  EXPECT_EQ(plainCancelled, 1);
  EXPECT_TRUE(runningFinished);
  EXPECT_FALSE(postDuringShutdown);
  EXPECT_TRUE(lateCancelRan);
}

// A CancellationError escaping a posted item ends only that item; the queue thread goes on to run
// the next one.
TEST(SerialQueue, CancellationEscapingAPostedItemEndsOnlyThatItem) {
  SerialQueue queue;
  queue.post([] { throw CancellationError{}; });
  EXPECT_EQ(queue.run([] { return 1; }), 1);
}

// Each thread has its own copy, so a 9 read on the queue thread can only have come from the
// wrapper's capture.
thread_local int boundValue = 0;

// The wrapper runs on the posting thread when the item is posted, reads boundValue there, and
// installs it on the queue thread just for the call.
TEST(SerialQueue, WrapperCapturesOnThePostingThreadAndBindsOnTheQueue) {
  std::vector<std::thread::id> capturedOn;
  SerialQueue queue("test.wrap", [&](SerialQueue::Work work) -> SerialQueue::Work {
    capturedOn.push_back(std::this_thread::get_id());
    const int captured = boundValue;
    return [captured, work = std::move(work)] {
      // exchange keeps the queue thread's own value so that it is restored after the work.
      const int saved = std::exchange(boundValue, captured);
      work();
      boundValue = saved;
    };
  });
  boundValue = 9;
  EXPECT_EQ(queue.run([] { return boundValue; }), 9);
  boundValue = 0;
  // run posts exactly one item, so the wrapper was called once, on this thread.
  ASSERT_EQ(capturedOn.size(), 1u);
  EXPECT_EQ(capturedOn[0], std::this_thread::get_id());
}

TEST(SerialQueue, ItemsRunUnderThePostersTaskContextAndOnlyForTheirRun) {
  // A wrapper that lets an item through unbound when asked, so that it sees the
  // queue thread's own context.
  bool unbound = false;
  // Per item, the wrapper either passes work through unbound or hands it to captureTaskContext,
  // depending on the flag at post time.
  SerialQueue queue("test.context", [&](SerialQueue::Work work) {
    return unbound ? work : SerialQueue::captureTaskContext(std::move(work));
  });
  // Posts one unbound item to read the queue thread's own context, then turns binding back on.
  auto threadContext = [&] {
    unbound = true;
    TaskContext context = queue.run([] { return TaskContext::current(); });
    unbound = false;
    return context;
  };

  std::stop_source source;
  // The poster context carries a real stop token and a trace, so it cannot compare equal to a
  // default context by accident.
  const TaskContext poster{source.get_token(),
                           TraceContext::make(std::nullopt, DiagnosticOrigin::automation),
                           DiagnosticOrigin::automation};
  TaskContext seen;
  {
    TaskContext::Scope scope(poster);
    queue.post([&] { seen = TaskContext::current(); });
    // Binding must be undone even on this exceptional exit, which the later threadContext check
    // relies on.
    queue.post([] { throw CancellationError{}; });  // leaves by an exception
    EXPECT_EQ(queue.run([] { return TaskContext::current(); }), poster);
    // A queue built without a wrapper still hands the poster's context to its items.
    SerialQueue byDefault("test.default");
    EXPECT_EQ(byDefault.run([] { return TaskContext::current(); }), poster);
  }
  // seen was written on the queue thread by the first post; the run that follows it in the queue
  // has already returned.
  EXPECT_EQ(seen, poster);
  source.request_stop();  // the item held the poster's token itself, not a copy of its state
  EXPECT_TRUE(seen.stopToken.stop_requested());
  // Once both bound items are done, including the one that threw, the queue thread's own context
  // is empty again.
  EXPECT_EQ(threadContext(), TaskContext{});

  // An item posted from outside any binding does not inherit an earlier
  // poster's context.
  EXPECT_EQ(queue.run([] { return TaskContext::current(); }), TaskContext{});
}

}  // namespace
}  // namespace orvane::serial_queue_tests
