/*
 * Keeps scheduled work in a multimap keyed by absolute due time on a clock that moves only through
 * advance. Work runs on the caller's thread, without the mutex held, so it may schedule more work.
 */
#include "OrvaneAdapters/Diagnostics/ManualDiagnosticTimer.hpp"

namespace orvane {

void ManualDiagnosticTimer::schedule(std::chrono::nanoseconds delay, std::function<void()> work) {
  std::lock_guard lock(mutex_);
  // Negative delays clamp to zero, so nothing is ever due before now_. Equal due times run in
  // insertion order, because a multimap inserts after equal keys.
  due_.emplace(now_ + std::max(delay, std::chrono::nanoseconds(0)), std::move(work));
}

void ManualDiagnosticTimer::advance(std::chrono::nanoseconds by) {
  std::unique_lock lock(mutex_);
  auto target = now_ + by;
  while (!due_.empty() && due_.begin()->first <= target) {
    auto next = due_.begin();
    // max keeps now_ from moving backwards.
    now_ = std::max(now_, next->first);
    auto work = std::move(next->second);
    due_.erase(next);
    // The lock is released so that the work can call schedule without deadlocking. Anything it
    // schedules at or before target is run by this same loop.
    lock.unlock();
    work();
    lock.lock();
  }
  now_ = target;
}

std::size_t ManualDiagnosticTimer::pendingCount() const {
  std::lock_guard lock(mutex_);
  return due_.size();
}

std::optional<std::chrono::nanoseconds> ManualDiagnosticTimer::nextDelay() const {
  std::lock_guard lock(mutex_);
  if (due_.empty()) return std::nullopt;
  return due_.begin()->first - now_;
}

}  // namespace orvane
