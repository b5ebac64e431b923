/*
 * Stores the process's own log lines in a mutex-guarded deque that never holds more than capacity_
 * entries and drops the oldest line first. Readers get copies filtered by time, so a reader never
 * holds the lock while it uses the entries.
 */
#include "OrvaneAdapters/Diagnostics/ProcessLogRing.hpp"

#include <algorithm>

namespace orvane {

// A capacity of 0 becomes 1, so that write always keeps the latest line.
ProcessLogRing::ProcessLogRing(std::size_t capacity, WallClock wallClock)
    : capacity_(std::max<std::size_t>(capacity, 1)), wallClock_(std::move(wallClock)) {}

void ProcessLogRing::write(std::string_view category, SystemLogLevel level,
                           std::string_view message) noexcept {
  try {
    // The entry, with its clock call and string copies, is built before the lock is taken, which
    // keeps the critical section short. The cut is by bytes and can split a multi-byte character.
    Entry entry{wallClock_(), std::string(category), level,
                std::string(message.substr(0, kMaximumMessageBytes))};
    std::lock_guard lock(mutex_);
    // Evicts before pushing, so the size never exceeds capacity_; overwritten_ counts each
    // eviction.
    if (entries_.size() >= capacity_) {
      entries_.pop_front();
      ++overwritten_;
    }
    entries_.push_back(std::move(entry));
  } catch (const std::exception&) {
    // Out of memory: the line is lost, as a log line may be.
  }
}

std::vector<ProcessLogRing::Entry> ProcessLogRing::entries(
    std::optional<std::chrono::system_clock::time_point> since) const {
  std::lock_guard lock(mutex_);
  std::vector<Entry> result;
  result.reserve(entries_.size());
  for (const auto& entry : entries_) {
    // Entries are compared by wall time, not by position. Lines written under a clock that went
    // backwards can therefore be skipped even though they are newer.
    if (!since || entry.date >= *since) result.push_back(entry);
  }
  return result;
}

std::size_t ProcessLogRing::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::uint64_t ProcessLogRing::overwritten() const {
  std::lock_guard lock(mutex_);
  return overwritten_;
}

}  // namespace orvane
