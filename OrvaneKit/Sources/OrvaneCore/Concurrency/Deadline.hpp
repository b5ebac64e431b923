#pragma once

#include <chrono>
#include <condition_variable>
#include <stop_token>

namespace orvane {

// The instant by which a wait gives up. Time-outs are measured on the steady
// clock, which condition variables and futexes wait on natively, so that a
// deadline wakes its waiter exactly; intervals that must count through
// suspend are measured on ContinuousClock by their owner.
class Deadline {
 public:
  using Clock = std::chrono::steady_clock;

  // A deadline that never passes.
  constexpr Deadline() = default;
  // Implicit so that `steady_clock::now() + 2s` can be passed where a deadline is asked for.
  constexpr Deadline(Clock::time_point instant) : instant_(instant) {}

  static constexpr Deadline never() { return Deadline{}; }
  static Deadline at(Clock::time_point instant) { return Deadline{instant}; }
  // Saturates: a duration too long to represent from now is a deadline that never passes.
  template <class Rep, class Period>
  static Deadline after(std::chrono::duration<Rep, Period> delay) {
    const auto now = Clock::now();
    if (delay <= delay.zero()) return Deadline{now};
    const auto limit =
        std::chrono::duration_cast<std::chrono::duration<double>>(Clock::time_point::max() - now);
    if (std::chrono::duration_cast<std::chrono::duration<double>>(delay) >= limit) return never();
    return Deadline{now + std::chrono::duration_cast<Clock::duration>(delay)};
  }

  constexpr bool isNever() const { return instant_ == Clock::time_point::max(); }
  constexpr Clock::time_point instant() const { return instant_; }
  bool expired() const { return !isNever() && Clock::now() >= instant_; }
  // Zero once expired; Clock::duration::max() for a deadline that never passes.
  Clock::duration remaining() const {
    if (isNever()) return Clock::duration::max();
    const auto now = Clock::now();
    return now >= instant_ ? Clock::duration::zero() : instant_ - now;
  }

  // The earlier of two deadlines.
  static constexpr Deadline earliest(Deadline a, Deadline b) {
    return a.instant_ <= b.instant_ ? a : b;
  }

  friend constexpr bool operator==(Deadline, Deadline) = default;

 private:
  Clock::time_point instant_ = Clock::time_point::max();
};

enum class WaitOutcome { ready, cancelled, timedOut };

// Waits on `condition` until `ready()` holds, `stop` is requested or `deadline`
// passes. `ready()` wins over both when it already holds.
template <class Lock, class Predicate>
WaitOutcome waitOn(std::condition_variable_any& condition, Lock& lock, const std::stop_token& stop,
                   Deadline deadline, Predicate ready) {
  if (deadline.isNever()) {
    return condition.wait(lock, stop, ready) ? WaitOutcome::ready : WaitOutcome::cancelled;
  }
  if (condition.wait_until(lock, stop, deadline.instant(), ready)) return WaitOutcome::ready;
  return stop.stop_requested() ? WaitOutcome::cancelled : WaitOutcome::timedOut;
}

}  // namespace orvane
