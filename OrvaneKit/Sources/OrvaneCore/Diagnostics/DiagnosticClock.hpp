#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace orvane {

// A duration of whole seconds plus a sub-second part in attoseconds, as
// unsigned nanoseconds: negative gives 0, too large gives the largest value.
std::uint64_t saturatingNanoseconds(std::int64_t seconds, std::int64_t attoseconds);

// The same for a duration in nanoseconds: negative gives 0.
std::uint64_t saturatingNanoseconds(std::chrono::nanoseconds duration);

// A monotonic clock in nanoseconds, callable from any thread.
struct DiagnosticClock {
  std::function<std::uint64_t()> now;

  // The clock of the diagnostics runtime: nanoseconds on the continuous clock
  // (counting through suspend) since the clock was made, so readings start
  // near 0 and never decrease.
  static DiagnosticClock continuous();
};

}  // namespace orvane
