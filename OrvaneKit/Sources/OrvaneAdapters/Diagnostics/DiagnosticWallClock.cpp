#include "OrvaneAdapters/Diagnostics/DiagnosticWallClock.hpp"

#include <cmath>

namespace orvane {

DiagnosticWallClock systemDiagnosticWallClock() {
  return [] { return std::chrono::system_clock::now(); };
}

std::chrono::system_clock::time_point addSeconds(std::chrono::system_clock::time_point date,
                                                 double seconds) {
  using Clock = std::chrono::system_clock;
  using Ticks = std::chrono::duration<long double, Clock::period>;
  if (std::isnan(seconds)) return date;
  // long double holds every tick count of the clock exactly enough to decide
  // the saturation; the final conversion only happens inside the range.
  long double target = static_cast<long double>(date.time_since_epoch().count()) +
                       std::chrono::duration_cast<Ticks>(
                           std::chrono::duration<long double>(static_cast<long double>(seconds)))
                           .count();
  constexpr auto kMin = static_cast<long double>(Clock::duration::min().count());
  constexpr auto kMax = static_cast<long double>(Clock::duration::max().count());
  if (target <= kMin) return Clock::time_point::min();
  if (target >= kMax) return Clock::time_point::max();
  return Clock::time_point(Clock::duration(static_cast<Clock::rep>(target)));
}

}  // namespace orvane
