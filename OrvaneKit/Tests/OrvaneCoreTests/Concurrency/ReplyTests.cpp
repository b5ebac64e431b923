/*
 * Tests Reply<T>, a one-shot slot in which the first of succeed, fail or cancel wins and every
 * waiter then sees that same outcome. Two helpers drive the tests. observe turns the result or
 * exception of wait into an Outcome, and Attempt applies one resolution and reports whether it
 * won. The cases cover ordered and concurrent resolutions, deadline waits that leave the slot
 * open, Reply<void>, stop tokens that wake a waiter without resolving the slot, a null error, and
 * a move-only value. The racing test needs copies of a Reply to share one slot, because each racer
 * resolves its own copy while the waiter watches the original.
 */
#include "OrvaneCore/Concurrency/Reply.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orvane::reply_tests {
namespace {

using namespace std::chrono_literals;

// Used both as the expected kind of an Attempt and as what observe reports, so the two can be
// compared directly.
enum class Outcome { value, failure, cancelled };

// What a waiter sees: the value, or which kind of error.
Outcome observe(Reply<int>& reply, int& value) {
  // CancellationError is caught before runtime_error, so a cancellation is reported as cancelled
  // even if its type also derived from runtime_error; any other exception type escapes to the
  // test.
  try {
    value = reply.wait();
    return Outcome::value;
  } catch (const CancellationError&) {
    return Outcome::cancelled;
  } catch (const std::runtime_error&) {
    return Outcome::failure;
  }
}

// One resolution to try; value matters only for Outcome::value. apply returns the Reply's answer,
// which is true only for the call that resolved the slot.
struct Attempt {
  Outcome kind;
  int value;
  bool apply(Reply<int>& reply) const {
    switch (kind) {
      case Outcome::value:
        return reply.succeed(value);
      case Outcome::failure:
        return reply.fail(std::make_exception_ptr(std::runtime_error("failed")));
      case Outcome::cancelled:
        return reply.cancel();
    }
    // Reached only for an Outcome outside the three enumerators, which then counts as no
    // resolution.
    return false;
  }
};

// One named ordering of attempts; name becomes the gtest case name through the instantiation's
// name lambda.
struct SequenceCase {
  std::string name;
  std::vector<Attempt> attempts;  // the first one wins

  // Makes gtest print the case name in failure messages instead of a byte dump of the struct.
  friend void PrintTo(const SequenceCase& value, std::ostream* out) { *out << value.name; }
};

class ReplyFirstOutcome : public ::testing::TestWithParam<SequenceCase> {};

// The first attempt must return true and each later one false, and isResolved flips only after the
// first. Two waiters read the same outcome, so for Reply<int> wait does not use up the stored
// result.
TEST_P(ReplyFirstOutcome, WinsAndLaterOnesAreIgnored) {
  const auto& attempts = GetParam().attempts;
  Reply<int> reply;
  EXPECT_FALSE(reply.isResolved());
  EXPECT_TRUE(attempts[0].apply(reply));
  for (std::size_t i = 1; i < attempts.size(); ++i) {
    EXPECT_FALSE(attempts[i].apply(reply));
  }
  EXPECT_TRUE(reply.isResolved());
  for (int waiter = 0; waiter < 2; ++waiter) {  // every waiter sees the same outcome
    int value = -1;
    EXPECT_EQ(observe(reply, value), attempts[0].kind);
    if (attempts[0].kind == Outcome::value) {
      EXPECT_EQ(value, attempts[0].value);
    }
  }
}

// Each sequence starts with a different kind, and across the three every kind is shown both
// winning and losing; successFirst also tries a second success with another value (2), which must
// not replace 1.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ReplyFirstOutcome,
    ::testing::Values(
        SequenceCase{"successFirst",
                     {{Outcome::value, 1}, {Outcome::failure, 0}, {Outcome::value, 2}}},
        SequenceCase{"failureFirst",
                     {{Outcome::failure, 0}, {Outcome::value, 1}, {Outcome::cancelled, 0}}},
        SequenceCase{"cancelFirst",
                     {{Outcome::cancelled, 0}, {Outcome::value, 1}, {Outcome::failure, 0}}}),
    [](const auto& info) { return info.param.name; });

// Fifty rounds of eight racers and one waiter give the scheduler many interleavings; each round
// must still produce exactly one true from apply.
TEST(Reply, ConcurrentRacersHaveExactlyOneWinner) {
  const std::vector<Attempt> racers = {
      {Outcome::value, 1}, {Outcome::value, 2},   {Outcome::failure, 0},   {Outcome::cancelled, 0},
      {Outcome::value, 3}, {Outcome::failure, 0}, {Outcome::cancelled, 0}, {Outcome::value, 4}};
  for (int round = 0; round < 50; ++round) {
    Reply<int> reply;
    // The count is racers plus the waiter (8 + 1 = 9), so no thread starts its call until all nine
    // have arrived.
    std::latch start(static_cast<std::ptrdiff_t>(racers.size()) + 1);
    // vector<bool> packs elements into shared words, so concurrent writes to different elements
    // would race; each char element is its own memory location.
    std::vector<char> won(racers.size(), 0);
    int seenValue = -1;
    Outcome seen = Outcome::value;
    // The waiter may block before any racer resolves or arrive after; either way observe must
    // return the winner's outcome.
    std::thread waiter([&] {
      start.arrive_and_wait();
      seen = observe(reply, seenValue);
    });
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < racers.size(); ++i) {
      // reply is captured by copy, and the lambda is mutable because apply takes a non-const
      // reference; the copy still resolves the waiter's slot.
      threads.emplace_back([&, i, reply]() mutable {
        start.arrive_and_wait();
        won[i] = racers[i].apply(reply);
      });
    }
    for (auto& thread : threads) thread.join();
    waiter.join();
    std::vector<std::size_t> winners;
    for (std::size_t i = 0; i < racers.size(); ++i) {
      if (won[i]) winners.push_back(i);
    }
    // ASSERT ends the test here, since winners[0] would be out of range if nobody won.
    ASSERT_EQ(winners.size(), 1u) << "round " << round;
    const Attempt& winner = racers[winners[0]];
    EXPECT_EQ(seen, winner.kind);
    if (winner.kind == Outcome::value) {
      EXPECT_EQ(seenValue, winner.value);
    }
  }
}

// A timed-out waitUntil, even with a deadline already reached (0ms), returns nullopt and does not
// resolve the slot, so the later succeed still wins and an expired wait then returns the stored 5
// at once.
TEST(Reply, WaitUntilTimesOutAndLeavesTheSlotOpen) {
  Reply<int> reply;
  EXPECT_EQ(reply.waitUntil(Deadline::after(0ms)), std::nullopt);
  EXPECT_EQ(reply.waitUntil(Deadline::after(2ms)), std::nullopt);
  EXPECT_FALSE(reply.isResolved());
  EXPECT_TRUE(reply.succeed(5));
  EXPECT_EQ(reply.waitUntil(Deadline::after(0ms)), 5);
}

// For Reply<void>, waitUntil gives false on timeout and true once resolved. The producer resolves
// through its own copy on another thread, and a second succeed returns false. A failed void reply
// rethrows its error from both wait and waitUntil, even when the deadline has already passed.
TEST(Reply, VoidReply) {
  Reply<void> reply;
  EXPECT_FALSE(reply.waitUntil(Deadline::after(0ms)));
  std::thread producer([reply]() mutable { reply.succeed(); });
  reply.wait();
  producer.join();
  EXPECT_TRUE(reply.waitUntil(Deadline::never()));
  EXPECT_FALSE(reply.succeed());

  Reply<void> failed;
  failed.fail(std::make_exception_ptr(std::runtime_error("no")));
  EXPECT_THROW(failed.wait(), std::runtime_error);
  EXPECT_THROW(failed.waitUntil(Deadline::after(0ms)), std::runtime_error);
}

// Stopping the token ends the wait with CancellationError, but the slot itself stays unresolved,
// so a later succeed could still win.
TEST(Reply, StopWakesAWaiterWithoutResolvingTheSlot) {
  Reply<int> reply;
  std::stop_source stop;
  bool cancelled = false;
  std::thread waiter([&] {
    try {
      reply.wait(stop.get_token());
    } catch (const CancellationError&) {
      cancelled = true;
    }
  });
  std::this_thread::sleep_for(20ms);  // let it block; either way it must end cancelled
  stop.request_stop();
  waiter.join();
  EXPECT_TRUE(cancelled);
  EXPECT_FALSE(reply.isResolved());
}

// With a token stopped beforehand, wait throws only while the slot is empty; once 8 is stored,
// both wait and an expired waitUntil return it, so a stored outcome takes precedence over stop and
// deadline.
TEST(Reply, AnOutcomeThatIsThereIsReturnedEvenWhenStopped) {
  std::stop_source stop;
  stop.request_stop();
  Reply<int> reply;
  EXPECT_THROW(reply.wait(stop.get_token()), CancellationError);
  reply.succeed(8);
  EXPECT_EQ(reply.wait(stop.get_token()), 8);
  EXPECT_EQ(reply.waitUntil(Deadline::after(0ms), stop.get_token()), 8);
}

// fail(nullptr) still resolves the slot (returns true), and waiters get CancellationError instead
// of a rethrown null pointer.
TEST(Reply, NullErrorCountsAsCancellation) {
  Reply<int> reply;
  EXPECT_TRUE(reply.fail(nullptr));
  EXPECT_THROW(reply.wait(), CancellationError);
}

// A move-only value reaches the single waiter intact; only one wait is made here.
TEST(Reply, MoveOnlyValueGoesToTheWaiter) {
  Reply<std::unique_ptr<int>> reply;
  reply.succeed(std::make_unique<int>(6));
  auto value = reply.wait();
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, 6);
}

}  // namespace
}  // namespace orvane::reply_tests
