#pragma once

#include <cstdint>
#include <map>
#include <unordered_set>
#include <vector>

#include "OrvaneCore/DeviceState/KeyEvent.hpp"
#include "OrvaneCore/Domain/HIDUsage.hpp"

namespace orvane {

// Turns the keys held in successive reports into key-down and key-up events.
// Each source (a report ID) holds its own set; a key held by two sources goes
// down once and comes up only when no source holds it any more.
struct KeyStateTracker {
  // The keys the latest report of each source held; a source is never removed.
  std::map<int, std::unordered_set<HIDUsage>> sources;

  // Stores `pressed` for `source` and returns the key-ups of released keys,
  // then the key-downs of newly held ones, each ascending by page and usage,
  // all stamped with `timestamp`.
  std::vector<KeyEvent> update(int source, const std::unordered_set<HIDUsage>& pressed,
                               std::uint64_t timestamp);

  friend bool operator==(const KeyStateTracker&, const KeyStateTracker&) = default;
};

}  // namespace orvane
