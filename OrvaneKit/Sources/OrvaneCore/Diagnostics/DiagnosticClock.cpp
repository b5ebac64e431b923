#include "OrvaneCore/Diagnostics/DiagnosticClock.hpp"

#include <time.h>

#include <limits>

namespace orvane {

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr std::int64_t kAttosecondsPerNanosecond = 1'000'000'000;

// The continuous clock: CLOCK_BOOTTIME keeps counting while the computer
// sleeps, and key-event timestamps are read from the same clock.
timespec readContinuousClock() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return now;
}

}  // namespace

std::uint64_t saturatingNanoseconds(std::int64_t seconds, std::int64_t attoseconds) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  if (seconds < 0) return 0;
  auto wholeSeconds = static_cast<std::uint64_t>(seconds);
  if (wholeSeconds > kMax / kNanosecondsPerSecond) return kMax;
  std::uint64_t nanoseconds = wholeSeconds * kNanosecondsPerSecond;
  if (attoseconds < 0) return nanoseconds;
  auto fraction = static_cast<std::uint64_t>(attoseconds / kAttosecondsPerNanosecond);
  if (fraction > kMax - nanoseconds) return kMax;
  return nanoseconds + fraction;
}

std::uint64_t saturatingNanoseconds(std::chrono::nanoseconds duration) {
  auto count = duration.count();
  return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

DiagnosticClock DiagnosticClock::continuous() {
  timespec start = readContinuousClock();
  return DiagnosticClock{[start] {
    timespec now = readContinuousClock();
    // tv_nsec lies in [0, 1e9), so the difference of the sub-second parts
    // lies in (-1e9, 1e9) and carries into the seconds at most once.
    std::int64_t seconds = static_cast<std::int64_t>(now.tv_sec) - start.tv_sec;
    std::int64_t nanoseconds = static_cast<std::int64_t>(now.tv_nsec) - start.tv_nsec;
    if (nanoseconds < 0) {
      seconds -= 1;
      nanoseconds += kNanosecondsPerSecond;
    }
    return saturatingNanoseconds(seconds, nanoseconds * kAttosecondsPerNanosecond);
  }};
}

}  // namespace orvane
