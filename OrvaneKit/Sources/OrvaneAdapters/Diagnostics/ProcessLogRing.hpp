#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "OrvaneAdapters/Diagnostics/SystemLog.hpp"

namespace orvane {

// The process's own log store: a bounded ring of the lines this process
// wrote through the diagnostics, each with its category, level and the wall
// time at which it was written. What an export reads back as the system log
// is exactly these lines, so it works without a journal and never sees
// another process's entries. The oldest line goes when the ring is full.
class ProcessLogRing final : public SystemLog {
 public:
  using WallClock = std::function<std::chrono::system_clock::time_point()>;

  struct Entry {
    std::chrono::system_clock::time_point date;
    std::string category;
    SystemLogLevel level = SystemLogLevel::debug;
    std::string message;

    friend bool operator==(const Entry&, const Entry&) = default;
  };

  static constexpr std::size_t kDefaultCapacity = 8192;
  // Longer messages are cut to this many bytes, so that the ring's memory
  // stays bounded whatever is written.
  static constexpr std::size_t kMaximumMessageBytes = 4096;

  explicit ProcessLogRing(std::size_t capacity = kDefaultCapacity,
                          WallClock wallClock = &std::chrono::system_clock::now);

  void write(std::string_view category, SystemLogLevel level,
             std::string_view message) noexcept override;

  // The lines written at `since` or later (all without it), oldest first.
  std::vector<Entry> entries(std::optional<std::chrono::system_clock::time_point> since = {}) const;

  std::size_t capacity() const noexcept { return capacity_; }
  std::size_t size() const;
  // Lines pushed out of the full ring so far.
  std::uint64_t overwritten() const;

 private:
  const std::size_t capacity_;
  const WallClock wallClock_;
  mutable std::mutex mutex_;
  std::deque<Entry> entries_;
  std::uint64_t overwritten_ = 0;
};

}  // namespace orvane
