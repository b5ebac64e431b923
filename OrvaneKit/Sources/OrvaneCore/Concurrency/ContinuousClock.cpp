#include "OrvaneCore/Concurrency/ContinuousClock.hpp"

#include <time.h>

namespace orvane {

std::uint64_t ContinuousClock::nowNanoseconds() noexcept {
  timespec reading{};
  // CLOCK_BOOTTIME cannot fail on the kernels we run on; a zero reading is the
  // least surprising answer if it ever did.
  if (clock_gettime(CLOCK_BOOTTIME, &reading) != 0) return 0;
  return static_cast<std::uint64_t>(reading.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(reading.tv_nsec);
}

ContinuousClock::time_point ContinuousClock::now() noexcept {
  return time_point{duration{static_cast<rep>(nowNanoseconds())}};
}

}  // namespace orvane
