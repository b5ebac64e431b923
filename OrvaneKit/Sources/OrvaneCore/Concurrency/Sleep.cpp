#include "OrvaneCore/Concurrency/Sleep.hpp"

#include <condition_variable>
#include <mutex>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/ContinuousClock.hpp"

namespace orvane {

void sleepUntil(Deadline deadline, const std::stop_token& stop) {
  checkCancellation(stop);
  // A private mutex and condition: nothing but the stop token ever wakes them.
  std::mutex mutex;
  std::condition_variable_any condition;
  std::unique_lock lock(mutex);
  if (waitOn(condition, lock, stop, deadline, [] { return false; }) == WaitOutcome::cancelled) {
    throw CancellationError{};
  }
}

void waitUntilStopped(const std::stop_token& stop) {
  std::mutex mutex;
  std::condition_variable_any stopped;
  std::unique_lock lock(mutex);
  stopped.wait(lock, stop, [] { return false; });
}

void sleepForContinuous(std::chrono::nanoseconds delay, const std::stop_token& stop) {
  checkCancellation(stop);
  if (delay <= delay.zero()) return;
  // The wait itself runs on the steady clock; waking, it checks the
  // continuous one, which has gone further when the computer slept.
  const auto target = ContinuousClock::now() + delay;
  while (true) {
    const auto now = ContinuousClock::now();
    if (now >= target) return;
    sleepFor(target - now, stop);
  }
}

}  // namespace orvane
