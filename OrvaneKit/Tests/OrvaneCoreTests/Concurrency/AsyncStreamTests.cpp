/*
 * Exercises AsyncStream, which is fed through copyable Continuation handles and read with a
 * blocking next. Buffering policies decide which yielded values survive. The stream ends by
 * finishing, optionally with an error, or by the consumer cancelling, and an onTermination hook
 * reports how it ended exactly once. Other tests cover next being woken by values, by finish or by
 * a stop token, the timed nextUntil, several producer threads, and the stream finishing when the
 * last producer handle is released. AsyncChannel is checked to behave as the same stream.
 */
#include "OrvaneCore/Concurrency/AsyncStream.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "OrvaneCore/Concurrency/AsyncChannel.hpp"

namespace orvane::async_stream_tests {
namespace {

using namespace std::chrono_literals;

// Loops until next returns nullopt, so it blocks until the stream is finished; callers finish it
// first or leave that to another thread. An error passed to finish propagates out of the loop.
template <class T>
std::vector<T> drain(AsyncStream<T>& stream) {
  std::vector<T> values;
  while (auto value = stream.next()) values.push_back(*value);
  return values;
}

// The length of yields sets how many values are sent (1, 2, 3, ...), and received is what draining
// returns after finish.
struct BufferingCase {
  std::string name;
  BufferingPolicy policy;
  std::vector<YieldResult> yields;  // results of yielding 1, 2, 3, ... with nobody waiting
  std::vector<int> received;

  friend void PrintTo(const BufferingCase& value, std::ostream* out) { *out << value.name; }
};

class AsyncStreamBuffering : public ::testing::TestWithParam<BufferingCase> {};

TEST_P(AsyncStreamBuffering, KeepsWhatThePolicySays) {
  const auto& param = GetParam();
  auto [stream, continuation] = AsyncStream<int>::make(param.policy);
  std::vector<YieldResult> results;
  for (int value = 1; value <= static_cast<int>(param.yields.size()); ++value) {
    results.push_back(continuation.yield(value));
  }
  continuation.finish();
  EXPECT_EQ(results, param.yields);
  EXPECT_EQ(drain(stream), param.received);
}

constexpr auto kEnqueued = YieldResult::enqueued;
constexpr auto kDropped = YieldResult::dropped;

// With bufferingNewest(n), a full buffer evicts its oldest value and the yield reports dropped,
// yet the new value is kept. For n = 3, yields 4 and 5 push out 1 and 2, leaving {3, 4, 5}. With n
// = 0 and no consumer waiting, nothing can be held, so every value is lost.
INSTANTIATE_TEST_SUITE_P(
    Policies, AsyncStreamBuffering,
    ::testing::Values(BufferingCase{"unbounded",
                                    BufferingPolicy::unbounded(),
                                    {kEnqueued, kEnqueued, kEnqueued, kEnqueued, kEnqueued},
                                    {1, 2, 3, 4, 5}},
                      BufferingCase{"newest1",
                                    BufferingPolicy::bufferingNewest(1),
                                    {kEnqueued, kDropped, kDropped, kDropped, kDropped},
                                    {5}},
                      BufferingCase{"newest3",
                                    BufferingPolicy::bufferingNewest(3),
                                    {kEnqueued, kEnqueued, kEnqueued, kDropped, kDropped},
                                    {3, 4, 5}},
                      BufferingCase{"newest8NotFull",
                                    BufferingPolicy::bufferingNewest(8),
                                    {kEnqueued, kEnqueued, kEnqueued},
                                    {1, 2, 3}},
                      BufferingCase{"newest0",
                                    BufferingPolicy::bufferingNewest(0),
                                    {kDropped, kDropped, kDropped},
                                    {}}),
    [](const auto& info) { return info.param.name; });

TEST(AsyncStream, NewestZeroHandsAValueToAWaitingConsumer) {
  auto [stream, continuation] = AsyncStream<int>::make(BufferingPolicy::bufferingNewest(0));
  std::optional<int> received;
  std::thread consumer([&, &stream = stream] { received = stream.next(); });
  // Dropped until the consumer is waiting; the first value accepted is the one it gets.
  int value = 0;
  while (continuation.yield(++value) == YieldResult::dropped) std::this_thread::yield();
  consumer.join();
  EXPECT_EQ(received, value);
}

TEST(AsyncStream, ErrorComesAfterTheBufferedValuesAndOnlyOnce) {
  for (bool withError : {false, true}) {
    SCOPED_TRACE(withError);
    auto [stream, continuation] = AsyncStream<int>::make();
    continuation.yield(1);
    continuation.yield(2);
    if (withError) {
      continuation.finish(std::make_exception_ptr(std::runtime_error("gone")));
    } else {
      continuation.finish();
    }
    EXPECT_EQ(stream.next(), 1);
    EXPECT_EQ(stream.next(), 2);
    // The error is thrown by the first call after the last buffered value. Every later call reads
    // the stream as ended.
    if (withError) {
      EXPECT_THROW(stream.next(), std::runtime_error);
    }
    EXPECT_EQ(stream.next(), std::nullopt);
    EXPECT_EQ(stream.next(), std::nullopt);
  }
}

TEST(AsyncStream, YieldAfterFinishIsIgnored) {
  auto [stream, continuation] = AsyncStream<int>::make();
  continuation.yield(1);
  continuation.finish();
  EXPECT_EQ(continuation.yield(2), YieldResult::terminated);
  // This second finish, carrying an error, is ignored; if it were not, drain below would throw.
  continuation.finish(std::make_exception_ptr(std::runtime_error("late")));
  EXPECT_EQ(drain(stream), std::vector<int>{1});
}

struct EndingCase {
  std::string name;
  // Ends the stream; `consumer` may be reset to destroy the consumer handle.
  std::function<void(std::unique_ptr<AsyncStream<int>>& consumer,
                     std::optional<AsyncStream<int>::Continuation>& producer)>
      end;
  StreamTermination expected;

  friend void PrintTo(const EndingCase& value, std::ostream* out) { *out << value.name; }
};

class AsyncStreamEnding : public ::testing::TestWithParam<EndingCase> {};

TEST_P(AsyncStreamEnding, RunsTheHookExactlyOnceOutsideTheLock) {
  auto [stream, continuation] = AsyncStream<int>::make();
  auto consumer = std::make_unique<AsyncStream<int>>(std::move(stream));
  std::optional<AsyncStream<int>::Continuation> producer(std::move(continuation));
  // Kept without owning the stream, so that the hook can call into it.
  auto observer = std::make_shared<AsyncStream<int>::Continuation>(*producer);

  std::vector<StreamTermination> calls;
  bool sawTerminated = false;
  producer->onTermination([&, observer = observer.get()](StreamTermination reason) {
    calls.push_back(reason);
    // Re-entering the stream would deadlock if the hook ran under its lock.
    sawTerminated = observer->isTerminated() && observer->yield(0) == YieldResult::terminated;
  });

  GetParam().end(consumer, producer);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], GetParam().expected);
  EXPECT_TRUE(sawTerminated);

  // Every other way of ending it afterwards is a no-op for the hook.
  observer->finish();
  observer->finish(std::make_exception_ptr(std::runtime_error("late")));
  EXPECT_EQ(observer->yield(7), YieldResult::terminated);
  // Only the cases that kept the consumer can still try cancel and a stopped next on it.
  if (consumer) {
    consumer->cancel();
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(consumer->next(stopped.get_token()), CancellationError);
    consumer.reset();
  }
  // Releasing the last producer handles would normally finish the stream, but it has already
  // ended, so the hook must not run again.
  producer.reset();
  observer.reset();
  EXPECT_EQ(calls.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AsyncStreamEnding,
    ::testing::Values(
        EndingCase{"producerFinishes", [](auto&, auto& producer) { producer->finish(); },
                   StreamTermination::finished},
        EndingCase{"producerFinishesWithError",
                   [](auto&, auto& producer) {
                     // Finishing with an error still reports finished, not a separate reason.
                     producer->finish(std::make_exception_ptr(std::runtime_error("x")));
                   },
                   StreamTermination::finished},
        EndingCase{"consumerDestroyed", [](auto& consumer, auto&) { consumer.reset(); },
                   StreamTermination::cancelled},
        EndingCase{"consumerCancels", [](auto& consumer, auto&) { consumer->cancel(); },
                   StreamTermination::cancelled},
        EndingCase{"consumerStoppedBeforeNext",
                   [](auto& consumer, auto&) {
                     std::stop_source stop;
                     stop.request_stop();
                     // With a stop already requested, next throws at once and cancels the stream,
                     // so the hook sees cancelled.
                     EXPECT_THROW(consumer->next(stop.get_token()), CancellationError);
                   },
                   StreamTermination::cancelled},
        EndingCase{"consumerMovedOver",
                   [](auto& consumer, auto&) { *consumer = AsyncStream<int>{}; },
                   StreamTermination::cancelled}),
    [](const auto& info) { return info.param.name; });

TEST(AsyncStream, LastProducerGoneFinishesTheStream) {
  auto [stream, continuation] = AsyncStream<int>::make();
  int hookRuns = 0;
  // This hook takes no argument, so onTermination also accepts callables that ignore the reason.
  continuation.onTermination([&] { ++hookRuns; });
  {
    auto copy = continuation;
    copy.yield(1);
    // Moving empties continuation. When copy and moved leave scope, no producer handle remains,
    // the stream finishes, and the buffered 1 is still delivered afterwards.
    auto moved = std::move(continuation);
  }
  EXPECT_EQ(hookRuns, 1);
  EXPECT_EQ(drain(stream), std::vector<int>{1});
}

TEST(AsyncStream, HookSetAfterTheEndRunsAtOnceWithTheReason) {
  auto [stream, continuation] = AsyncStream<int>::make();
  stream.cancel();
  std::optional<StreamTermination> reason;
  // The stream was cancelled before this call, so the hook runs synchronously inside
  // onTermination.
  continuation.onTermination([&](StreamTermination r) { reason = r; });
  EXPECT_EQ(reason, StreamTermination::cancelled);
}

TEST(AsyncStream, ConsumerEndDiscardsBufferedValues) {
  auto [stream, continuation] = AsyncStream<std::shared_ptr<int>>::make();
  auto value = std::make_shared<int>(1);
  continuation.yield(value);
  stream.cancel();
  // A use_count of 1 shows that cancel released the buffered copy immediately, not later when the
  // stream is destroyed.
  EXPECT_EQ(value.use_count(), 1);
  EXPECT_EQ(stream.next(), std::nullopt);
}

TEST(AsyncStream, StopWakesABlockedNext) {
  auto [stream, continuation] = AsyncStream<int>::make();
  // This is atomic because the hook may run on the consumer thread when the stop is observed
  // there.
  std::atomic<int> hookRuns = 0;
  continuation.onTermination([&](StreamTermination reason) {
    if (reason == StreamTermination::cancelled) ++hookRuns;
  });
  std::stop_source stop;
  bool cancelled = false;
  std::thread consumer([&, &stream = stream] {
    try {
      stream.next(stop.get_token());
    } catch (const CancellationError&) {
      cancelled = true;
    }
  });
  std::this_thread::sleep_for(20ms);  // let it block; either way it must end cancelled
  stop.request_stop();
  consumer.join();
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(hookRuns.load(), 1);
  // After the stop, the producer side sees the stream as ended.
  EXPECT_EQ(continuation.yield(1), YieldResult::terminated);
}

TEST(AsyncStream, BlockedNextWakesOnValueAndOnFinish) {
  // With one slot, value 1 may be replaced by 2 before the consumer takes it, so received is
  // either {2} or {1, 2}.
  auto [stream, continuation] = AsyncStream<int>::make(BufferingPolicy::bufferingNewest(1));
  std::vector<int> received;
  std::thread consumer([&, &stream = stream] { received = drain(stream); });
  continuation.yield(1);
  // Whatever the interleaving, the newest value survives and the stream ends.
  continuation.yield(2);
  continuation.finish();
  consumer.join();
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.back(), 2);
}

TEST(AsyncStream, ProducersOnSeveralThreadsLoseNothingUnbounded) {
  constexpr int kProducers = 4;
  constexpr int kValues = 500;
  auto [stream, continuation] = AsyncStream<std::pair<int, int>>::make();
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    // Each thread holds its own copy of the continuation, which keeps the stream open until that
    // thread's lambda is destroyed.
    producers.emplace_back([p, continuation = continuation] {
      for (int i = 0; i < kValues; ++i) continuation.yield({p, i});
    });
  }
  continuation = {};  // the stream finishes when the last producer thread lets go
  std::map<int, int> nextExpected;
  int count = 0;
  while (auto value = stream.next()) {
    // nextExpected[p] starts at 0 through the map's default insertion. Each producer's values must
    // arrive in that producer's own yield order, even though producers interleave.
    EXPECT_EQ(value->second, nextExpected[value->first]++) << "order of producer " << value->first;
    ++count;
  }
  // The threads are joined after draining; the read loop ends only once every thread has released
  // its copy.
  for (auto& producer : producers) producer.join();
  // 4 × 500 = 2000 values; with the unbounded policy, none may be dropped.
  EXPECT_EQ(count, kProducers * kValues);
}

TEST(AsyncStream, NextUntilIsTriState) {
  auto [stream, continuation] = AsyncStream<int>::make();
  // With nothing buffered, the 1 ms deadline passes, giving timedOut with no value.
  auto timedOut = stream.nextUntil(Deadline::after(1ms));
  EXPECT_TRUE(timedOut.timedOut);
  EXPECT_FALSE(timedOut.value);

  continuation.yield(4);
  auto value = stream.nextUntil(Deadline::after(0ms));  // a value wins over an expired deadline
  EXPECT_FALSE(value.timedOut);
  EXPECT_EQ(value.value, 4);

  continuation.finish();
  // After finish, the call returns at once with neither timedOut nor a value, which separates the
  // end of the stream from a timeout.
  auto end = stream.nextUntil(Deadline::after(1h));
  EXPECT_FALSE(end.timedOut);
  EXPECT_FALSE(end.value);
}

TEST(AsyncStream, MoveOnlyValuesAndEmptyHandles) {
  auto [stream, continuation] = AsyncStream<std::unique_ptr<int>>::make();
  // unique_ptr values show that yield and next move values instead of copying them.
  continuation.yield(std::make_unique<int>(3));
  auto value = stream.next();
  ASSERT_TRUE(value && *value);
  EXPECT_EQ(**value, 3);

  // Default-constructed handles belong to no stream: next returns nullopt without blocking, and
  // yield reports terminated.
  AsyncStream<int> empty;
  EXPECT_EQ(empty.next(), std::nullopt);
  AsyncStream<int>::Continuation unattached;
  EXPECT_EQ(unattached.yield(1), YieldResult::terminated);
  EXPECT_TRUE(unattached.isTerminated());
}

TEST(AsyncChannel, ClosingIsFinishing) {
  // drain takes an AsyncStream, so the receiver is one, and finishing the sender ends it after the
  // buffered "a".
  auto [receiver, sender] = AsyncChannel<std::string>::make();
  sender.yield("a");
  sender.finish();
  EXPECT_EQ(drain(receiver), std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace orvane::async_stream_tests
