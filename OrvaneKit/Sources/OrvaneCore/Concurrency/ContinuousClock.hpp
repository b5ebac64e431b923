#pragma once

#include <chrono>
#include <cstdint>

namespace orvane {

// The monotonic clock that keeps counting while the computer is suspended
// (CLOCK_BOOTTIME). Key-event timestamps and diagnostics stamps both read it so
// that they compare; its epoch is the boot, so its readings only mean something
// relative to each other within one boot.
struct ContinuousClock {
  using rep = std::int64_t;
  using period = std::nano;
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<ContinuousClock>;
  static constexpr bool is_steady = true;

  static time_point now() noexcept;
  // The same reading as whole nanoseconds since boot.
  static std::uint64_t nowNanoseconds() noexcept;
};

}  // namespace orvane
