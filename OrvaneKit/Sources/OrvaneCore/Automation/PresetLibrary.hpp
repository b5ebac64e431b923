#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "OrvaneCore/Automation/ProfilePresetStore.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Domain/ProfilePreset.hpp"
#include "OrvaneCore/Domain/ProfileSettings.hpp"
#include "OrvaneCore/Support/UUID.hpp"

namespace orvane {

// Makes presets and hands them to a store: saves a named preset from a
// profile's settings, imports the content of a preset file, deletes presets.
// It receives and returns values, never files. A copyable value; copies share
// the store, and calls are as safe together as the store's operations.
class PresetLibrary {
 public:
  using Now = std::function<std::chrono::system_clock::time_point()>;

  PresetLibrary(std::shared_ptr<ProfilePresetStore> store, Now now);

  const std::shared_ptr<ProfilePresetStore>& store() const { return store_; }

  // Stores a new preset named `name` (trimmed of white space and line breaks)
  // with the keyboard's product ID, the date `now` gives and the clamped
  // settings, and returns it. A blank name throws
  // OrvaneError::presetFormat("预设名称为空") and stores nothing; a store
  // failure passes through unchanged.
  ProfilePreset save(std::string_view name, const ProfileSettings& settings,
                     const KeyboardSummary& keyboard) const;

  // Stores the preset in a preset file's bytes under a new identifier, with
  // its settings clamped and name, date and product ID as read, and returns
  // it. Unreadable bytes throw OrvaneError::presetFormat("无法解析预设文件")
  // and store nothing.
  ProfilePreset importPreset(std::string_view data) const;

  // The store's removal of that identifier.
  void remove(const UUID& id) const;

  // The store's list, neither sorted nor filtered.
  std::vector<ProfilePreset> list() const;

 private:
  std::shared_ptr<ProfilePresetStore> store_;
  Now now_;
};

}  // namespace orvane
