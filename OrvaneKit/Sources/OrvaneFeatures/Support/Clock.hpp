#pragma once

#include <chrono>
#include <memory>
#include <stop_token>

namespace orvane {

// Where features take time from: how long to wait between polls, and what
// "now" is for a timestamp. Tests replace it with a clock they advance by hand
// (TestClock), so that a 30-second poll takes no real time.
class Clock {
 public:
  using Duration = std::chrono::nanoseconds;
  // A point on a monotonic line; only differences between instants mean anything.
  using Instant = std::chrono::time_point<std::chrono::steady_clock, Duration>;

  virtual ~Clock() = default;
  virtual Instant now() const = 0;
  // Blocks until `duration` has passed on this clock; throws CancellationError
  // as soon as `stop` is requested (also when it already is).
  virtual void sleep(Duration duration, std::stop_token stop) const = 0;
};

// The real monotonic clock.
std::shared_ptr<const Clock> systemClock();

}  // namespace orvane
