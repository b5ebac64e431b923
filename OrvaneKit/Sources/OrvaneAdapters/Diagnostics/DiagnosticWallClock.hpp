#pragma once

#include <chrono>
#include <functional>

namespace orvane {

// The wall clock of the diagnostics runtime: record time stamps, segment
// names and ages, displayed expiry. Injected so that tests fix the time;
// callable from any thread.
using DiagnosticWallClock = std::function<std::chrono::system_clock::time_point()>;

// The system clock, for production use.
DiagnosticWallClock systemDiagnosticWallClock();

// The earliest representable instant: what an unknown file date counts as
// when judging its age.
inline constexpr std::chrono::system_clock::time_point kDistantPast =
    std::chrono::system_clock::time_point::min();

// `date` moved by `seconds` (a double, as the limits are given), saturating
// at the ends of the clock's range instead of overflowing; NaN moves nothing.
std::chrono::system_clock::time_point addSeconds(std::chrono::system_clock::time_point date,
                                                 double seconds);

}  // namespace orvane
