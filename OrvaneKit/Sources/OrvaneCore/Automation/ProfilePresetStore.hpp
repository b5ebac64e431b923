#pragma once

#include <vector>

#include "OrvaneCore/Domain/ProfilePreset.hpp"
#include "OrvaneCore/Support/UUID.hpp"

namespace orvane {

// Where presets are stored. Every operation may fail with the store's own
// error; operations observe the current task's stop token where they wait.
class ProfilePresetStore {
 public:
  virtual ~ProfilePresetStore() = default;

  // Every stored preset, in the store's order.
  virtual std::vector<ProfilePreset> list() = 0;
  // Stores the preset under its id, replacing one with the same id.
  virtual void save(const ProfilePreset& preset) = 0;
  // Afterwards no preset with that id is listed.
  virtual void remove(const UUID& id) = 0;
};

}  // namespace orvane
