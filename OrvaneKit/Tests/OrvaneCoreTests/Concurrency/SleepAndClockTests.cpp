/*
 * Tests the cancellable sleepFor, ContinuousClock and Deadline. sleepFor throws CancellationError
 * when its token is stopped, before or during the sleep, and returns at once for zero or negative
 * delays. ContinuousClock readings are checked against CLOCK_MONOTONIC and checked never to go
 * backwards. Deadline cases cover expiry, remaining time, the never value, saturation and
 * earliest.
 */
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "OrvaneCore/Concurrency/ContinuousClock.hpp"
#include "OrvaneCore/Concurrency/Deadline.hpp"
#include "OrvaneCore/Concurrency/Sleep.hpp"

namespace orvane::sleep_and_clock_tests {
namespace {

using namespace std::chrono_literals;

// The one-hour sleep can end within the test only through the stop; join returns only once the
// sleeper has woken.
TEST(Sleep, StopWakesASleeperPromptly) {
  std::stop_source stop;
  bool cancelled = false;
  std::thread sleeper([&] {
    try {
      sleepFor(1h, stop.get_token());
    } catch (const CancellationError&) {
      cancelled = true;
    }
  });
  // The sleeper gets 10 ms to block; if the stop still arrives first, the sleeper must throw
  // anyway, as the next test shows.
  std::this_thread::sleep_for(10ms);
  stop.request_stop();
  sleeper.join();
  EXPECT_TRUE(cancelled);
}

// The stop is checked whatever the delay, so a zero or negative delay also throws once stopped.
TEST(Sleep, AlreadyStoppedThrowsWhateverTheDelay) {
  std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(sleepFor(0ms, stop.get_token()), CancellationError);
  EXPECT_THROW(sleepFor(-1s, stop.get_token()), CancellationError);
  EXPECT_THROW(sleepFor(1h, stop.get_token()), CancellationError);
}

// A default stop_token can never be stopped; zero and negative delays return at once without
// throwing.
TEST(Sleep, SleepsAtLeastTheDelay) {
  const auto before = std::chrono::steady_clock::now();
  sleepFor(2ms, std::stop_token{});
  EXPECT_GE(std::chrono::steady_clock::now() - before, 2ms);
  sleepFor(0ms, std::stop_token{});
  sleepFor(-5s, std::stop_token{});
}

TEST(ContinuousClock, IsMonotonicAndCountsFromBoot) {
  static_assert(ContinuousClock::is_steady);
  timespec monotonic{};
  ASSERT_EQ(clock_gettime(CLOCK_MONOTONIC, &monotonic), 0);
  // Seconds times 1'000'000'000 plus nanoseconds, in 64 bits, does not wrap for uptimes under
  // about 584 years.
  const auto monotonicNanoseconds = static_cast<std::uint64_t>(monotonic.tv_sec) * 1'000'000'000u +
                                    static_cast<std::uint64_t>(monotonic.tv_nsec);
  // Boot time is monotonic time plus the time spent suspended.
  auto previous = ContinuousClock::nowNanoseconds();
  // The reading is taken after the monotonic one, so it is at least as large even when no
  // suspended time has been added.
  EXPECT_GE(previous, monotonicNanoseconds);
  // A thousand back-to-back readings must never decrease.
  for (int i = 0; i < 1000; ++i) {
    const auto reading = ContinuousClock::nowNanoseconds();
    EXPECT_GE(reading, previous);
    previous = reading;
  }
  // now() is bracketed by two raw readings, which shows that its count is nanoseconds from the
  // same origin as nowNanoseconds.
  const auto before = ContinuousClock::nowNanoseconds();
  const auto now = ContinuousClock::now();
  const auto after = ContinuousClock::nowNanoseconds();
  const auto nowNanoseconds = static_cast<std::uint64_t>(now.time_since_epoch().count());
  EXPECT_LE(before, nowNanoseconds);
  EXPECT_LE(nowNanoseconds, after);
  const std::chrono::nanoseconds elapsed = ContinuousClock::now() - now;
  EXPECT_GE(elapsed, 0ns);
}

// One Deadline with its expected expired and isNever answers; name labels the case.
struct DeadlineCase {
  std::string name;
  Deadline deadline;
  bool expired;
  bool never;

  friend void PrintTo(const DeadlineCase& value, std::ostream* out) { *out << value.name; }
};

class DeadlineCases : public ::testing::TestWithParam<DeadlineCase> {};

// remaining() is zero once expired, duration max for never, and positive otherwise.
TEST_P(DeadlineCases, AnswersExpiryAndRemainingTime) {
  const auto& param = GetParam();
  EXPECT_EQ(param.deadline.expired(), param.expired);
  EXPECT_EQ(param.deadline.isNever(), param.never);
  if (param.expired) {
    EXPECT_EQ(param.deadline.remaining(), Deadline::Clock::duration::zero());
  }
  if (param.never) {
    EXPECT_EQ(param.deadline.remaining(), Deadline::Clock::duration::max());
  }
  if (!param.expired && !param.never) {
    EXPECT_GT(param.deadline.remaining(), 0ns);
  }
}

// The default time_point counts as past. A duration too large to add (hours::max) saturates to
// never instead of wrapping. A double duration of 3600.5 s is accepted as an ordinary future
// deadline.
INSTANTIATE_TEST_SUITE_P(
    Deadlines, DeadlineCases,
    ::testing::Values(
        DeadlineCase{"zero", Deadline::after(0ms), true, false},
        DeadlineCase{"negative", Deadline::after(-3s), true, false},
        DeadlineCase{"past", Deadline::at(Deadline::Clock::time_point{}), true, false},
        DeadlineCase{"anHourAway", Deadline::after(1h), false, false},
        DeadlineCase{"tooFarToRepresent", Deadline::after(std::chrono::hours::max()), false, true},
        DeadlineCase{"fractionalSeconds", Deadline::after(std::chrono::duration<double>(3600.5)),
                     false, false},
        DeadlineCase{"never", Deadline::never(), false, true}),
    [](const auto& info) { return info.param.name; });

// earliest returns the finite deadline in either argument order, and two nevers stay never.
TEST(Deadline, EarliestPicksTheSoonerOne) {
  const auto soon = Deadline::after(1s);
  EXPECT_EQ(Deadline::earliest(soon, Deadline::never()), soon);
  EXPECT_EQ(Deadline::earliest(Deadline::never(), soon), soon);
  EXPECT_TRUE(Deadline::earliest(Deadline::never(), Deadline::never()).isNever());
}

}  // namespace
}  // namespace orvane::sleep_and_clock_tests
