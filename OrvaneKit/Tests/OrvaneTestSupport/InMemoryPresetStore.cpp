/*
 * Keeps presets in a vector under one mutex, and each operation first throws the failure that was
 * set. Saving replaces a preset with the same id in place, or else appends it.
 */
#include "OrvaneTestSupport/InMemoryPresetStore.hpp"

#include <algorithm>

namespace orvane::testing {

std::vector<ProfilePreset> InMemoryPresetStore::list() {
  std::lock_guard lock(mutex_);
  if (failure_) throw *failure_;
  // Records the diagnostic origin bound on the listing thread. onList then runs with the lock
  // held, so it must not call back into the store.
  listedUnder = currentDiagnosticOrigin();
  if (onList) onList();
  return presets_;
}

void InMemoryPresetStore::save(const ProfilePreset& preset) {
  std::lock_guard lock(mutex_);
  if (failure_) throw *failure_;
  auto same = std::find_if(presets_.begin(), presets_.end(),
                           [&](const ProfilePreset& kept) { return kept.id == preset.id; });
  if (same != presets_.end()) {
    *same = preset;
  } else {
    presets_.push_back(preset);
  }
}

void InMemoryPresetStore::remove(const UUID& id) {
  std::lock_guard lock(mutex_);
  if (failure_) throw *failure_;
  // Removing an unknown id does nothing.
  std::erase_if(presets_, [&](const ProfilePreset& kept) { return kept.id == id; });
}

void InMemoryPresetStore::fail(std::optional<OrvaneError> failure) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(failure);
}

}  // namespace orvane::testing
