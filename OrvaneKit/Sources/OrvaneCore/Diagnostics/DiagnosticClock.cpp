/*
 * Converts durations to unsigned nanoseconds with saturation instead of wrapping, and builds a
 * diagnostics clock that counts from its own creation on the continuous clock.
 */
#include "OrvaneCore/Diagnostics/DiagnosticClock.hpp"

#include <limits>

#include "OrvaneCore/Concurrency/ContinuousClock.hpp"

namespace orvane {

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr std::int64_t kAttosecondsPerNanosecond = 1'000'000'000;

}  // namespace

std::uint64_t saturatingNanoseconds(std::int64_t seconds, std::int64_t attoseconds) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  if (seconds < 0) return 0;
  auto wholeSeconds = static_cast<std::uint64_t>(seconds);
  // The check comes before the multiplication so the product cannot overflow. Anything above about
  // 18.4 billion seconds saturates.
  if (wholeSeconds > kMax / kNanosecondsPerSecond) return kMax;
  std::uint64_t nanoseconds = wholeSeconds * kNanosecondsPerSecond;
  // A negative sub-second part is ignored rather than subtracted.
  if (attoseconds < 0) return nanoseconds;
  // Division drops the sub-nanosecond remainder, e.g. 1,500,000,000 attoseconds gives 1 ns.
  auto fraction = static_cast<std::uint64_t>(attoseconds / kAttosecondsPerNanosecond);
  if (fraction > kMax - nanoseconds) return kMax;
  return nanoseconds + fraction;
}

std::uint64_t saturatingNanoseconds(std::chrono::nanoseconds duration) {
  auto count = duration.count();
  return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

DiagnosticClock DiagnosticClock::continuous() {
  // Captured once, so every reading of this clock is relative to the same start.
  std::uint64_t start = ContinuousClock::nowNanoseconds();
  return DiagnosticClock{[start] {
    // The clock never goes back; 0 rather than a wrapped value should a
    // reading ever precede the start.
    std::uint64_t now = ContinuousClock::nowNanoseconds();
    return now > start ? now - start : 0;
  }};
}

}  // namespace orvane
