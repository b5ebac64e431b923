/*
 * Adds keyboard identifiers to a process-wide set and answers membership queries, with both
 * operations serialised by one mutex.
 */
#include "OrvaneCore/Protocol/KeyboardSightings.hpp"

#include <vector>

namespace orvane {

void KeyboardSightings::record(std::span<const KeyboardSummary> keyboards) {
  std::vector<KeyboardID> identifiers;
  identifiers.reserve(keyboards.size());
  for (const auto& keyboard : keyboards) identifiers.push_back(keyboard.id);
  // Identifiers are gathered before locking, so the lock covers only the insert; repeated
  // identifiers collapse in the set.
  std::lock_guard lock(mutex_);
  seen_.insert(identifiers.begin(), identifiers.end());
}

bool KeyboardSightings::contains(const KeyboardID& keyboard) const {
  std::lock_guard lock(mutex_);
  return seen_.contains(keyboard);
}

}  // namespace orvane
