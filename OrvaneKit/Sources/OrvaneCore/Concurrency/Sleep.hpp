#pragma once

#include <chrono>
#include <stop_token>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/Deadline.hpp"

namespace orvane {

// Blocks until `deadline` passes. Throws CancellationError as soon as `stop` is
// requested, also when it already was on entry.
void sleepUntil(Deadline deadline, const std::stop_token& stop);

// Blocks for `delay`; a zero or negative delay only checks for cancellation.
template <class Rep, class Period>
void sleepFor(std::chrono::duration<Rep, Period> delay, const std::stop_token& stop) {
  sleepUntil(Deadline::after(delay), stop);
}

// Blocks for `delay` measured on the continuous clock, which keeps counting
// while the computer is suspended; cancellation as for sleepFor.
void sleepForContinuous(std::chrono::nanoseconds delay, const std::stop_token& stop);

// Blocks until `stop` is requested and then returns (at once when it already
// was): for work that lasts exactly as long as its task.
void waitUntilStopped(const std::stop_token& stop);

}  // namespace orvane
