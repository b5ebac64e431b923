#include "OrvaneCore/Concurrency/Sleep.hpp"

#include <condition_variable>
#include <mutex>

#include "OrvaneCore/Concurrency/CancellationError.hpp"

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

}  // namespace orvane
