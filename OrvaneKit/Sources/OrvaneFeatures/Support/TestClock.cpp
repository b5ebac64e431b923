/*
 * Implements a manual clock guarded by one mutex. Sleepers wait on a condition variable until
 * advance moves now_ to their deadline, and the stop token of each effect may own a timeline that
 * its sleeps start from and finish at.
 */
#include "OrvaneFeatures/Support/TestClock.hpp"

#include <algorithm>

#include "OrvaneCore/Concurrency/CancellationError.hpp"

namespace orvane {

TestClock::TestClock(Instant start) : now_(start) {}

Clock::Instant TestClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

// Tokens that cannot be stopped have no timeline. The rest are found by a linear search, so
// callers must hold the mutex.
Clock::Instant* TestClock::timelineLocked(const std::stop_token& stop) const {
  if (!stop.stop_possible()) return nullptr;
  auto found = std::find_if(timelines_.begin(), timelines_.end(),
                            [&](const auto& timeline) { return timeline.first == stop; });
  return found == timelines_.end() ? nullptr : &found->second;
}

void TestClock::sleep(Duration duration, std::stop_token stop) const {
  std::unique_lock lock(mutex_);
  checkCancellation(stop);
  const Instant* timeline = timelineLocked(stop);
  // Example: with a timeline at 3 s and the clock at 5 s, a 1-second sleep gets a 4 s deadline and
  // is due at once. A negative duration counts as zero.
  const Instant deadline =
      (timeline != nullptr ? *timeline : now_) + std::max(duration, Duration::zero());
  ++sleepers_;
  changed_.notify_all();
  // The stop-token wait returns false only when stop was requested before the deadline came.
  const bool due = changed_.wait(lock, stop, [&] { return now_ >= deadline; });
  --sleepers_;
  changed_.notify_all();
  if (!due) throw CancellationError{};
  // Found again: the list may have changed while this thread slept.
  if (Instant* mine = timelineLocked(stop)) *mine = deadline;
}

void TestClock::advance(Duration duration) {
  if (duration <= Duration::zero()) return;
  {
    std::lock_guard lock(mutex_);
    now_ += duration;
  }
  changed_.notify_all();
}

std::size_t TestClock::sleeperCount() const {
  std::lock_guard lock(mutex_);
  return sleepers_;
}

bool TestClock::waitForSleepers(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return sleepers_ >= count; });
}

void TestClock::beginTimeline(const std::stop_token& stop) {
  if (!stop.stop_possible()) return;
  std::lock_guard lock(mutex_);
  if (Instant* existing = timelineLocked(stop)) {
    *existing = now_;
  } else {
    timelines_.emplace_back(stop, now_);
  }
}

void TestClock::endTimeline(const std::stop_token& stop) {
  std::lock_guard lock(mutex_);
  std::erase_if(timelines_, [&](const auto& timeline) { return timeline.first == stop; });
}

}  // namespace orvane
