/*
 * Keeps the latest key set of each source. On each update it compares the union of all sources
 * before and after replacing one set. Keys that leave the union come up and keys that enter it go
 * down, so a key still held by another source produces no event.
 */
#include "OrvaneCore/HID/KeyStateTracker.hpp"

#include <algorithm>

namespace orvane {

namespace {

std::unordered_set<HIDUsage> held(const std::map<int, std::unordered_set<HIDUsage>>& sources) {
  std::unordered_set<HIDUsage> result;
  for (const auto& [source, pressed] : sources) result.insert(pressed.begin(), pressed.end());
  return result;
}

// Members of `from` missing in `other`, ascending by page, then usage.
std::vector<HIDUsage> sortedDifference(const std::unordered_set<HIDUsage>& from,
                                       const std::unordered_set<HIDUsage>& other) {
  std::vector<HIDUsage> result;
  for (const auto& usage : from) {
    if (!other.contains(usage)) result.push_back(usage);
  }
  // unordered_set iteration order is unspecified, so the result is sorted to keep the event order
  // repeatable.
  std::sort(result.begin(), result.end(), [](const HIDUsage& a, const HIDUsage& b) {
    return a.page != b.page ? a.page < b.page : a.usage < b.usage;
  });
  return result;
}

}  // namespace

std::vector<KeyEvent> KeyStateTracker::update(int source,
                                              const std::unordered_set<HIDUsage>& pressed,
                                              std::uint64_t timestamp) {
  // Example: sources 1 and 2 both hold A. Updating source 1 with an empty set leaves A in both
  // unions, so no event is produced.
  const auto before = held(sources);
  sources[source] = pressed;
  const auto after = held(sources);

  std::vector<KeyEvent> events;
  for (const auto& usage : sortedDifference(before, after)) {
    events.push_back(KeyEvent{usage, false, timestamp});
  }
  for (const auto& usage : sortedDifference(after, before)) {
    events.push_back(KeyEvent{usage, true, timestamp});
  }
  return events;
}

}  // namespace orvane
