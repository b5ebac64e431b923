#pragma once

#include <mutex>
#include <span>
#include <unordered_set>

#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"

namespace orvane {

// Every keyboard that discovery has reported during the life of the process.
// The set only grows: an unplugged keyboard stays sighted. Shared by
// reference; both operations may be called from any thread.
class KeyboardSightings final {
 public:
  KeyboardSightings() = default;
  KeyboardSightings(const KeyboardSightings&) = delete;
  KeyboardSightings& operator=(const KeyboardSightings&) = delete;

  // Adds the identifier of every summary.
  void record(std::span<const KeyboardSummary> keyboards);
  // Whether the keyboard has ever been recorded in this process.
  bool contains(const KeyboardID& keyboard) const;

 private:
  mutable std::mutex mutex_;
  std::unordered_set<KeyboardID> seen_;
};

}  // namespace orvane
