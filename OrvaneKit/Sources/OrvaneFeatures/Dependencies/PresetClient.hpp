#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Domain/ProfilePreset.hpp"
#include "OrvaneCore/Domain/ProfileSettings.hpp"
#include "OrvaneCore/Support/UUID.hpp"
#include "OrvaneFeatures/Support/Unimplemented.hpp"

namespace orvane {

// How features list, save, delete and import the presets kept on this
// computer. Every member is a blocking call that may throw (OrvaneError,
// CancellationError) and may be called from any thread.
//
// Built without arguments every member is unimplemented (the test value);
// the composition root fills all four, in this order.
struct PresetClient {
  // The largest preset file importFile reads: a preset is a few hundred
  // bytes, and the library's own store reads no more.
  static constexpr std::size_t kImportFileLimit = std::size_t{4} << 20;

  // Every stored preset, in the store's order.
  std::function<std::vector<ProfilePreset>()> presets =
      unimplementedFailing("PresetClient", "presets");
  // Stores a new preset named `name` (trimmed; a blank name throws
  // OrvaneError::presetFormat("预设名称为空")) with the keyboard's product ID,
  // the current date and the clamped settings, and gives it.
  std::function<ProfilePreset(const std::string& name, const ProfileSettings& settings,
                              const KeyboardSummary& keyboard)>
      save = unimplementedFailing("PresetClient", "save");
  // Removes the preset with that identifier; one that is not stored is no
  // error. (The system calls this member "delete".)
  std::function<void(const UUID& id)> deletePreset = unimplementedFailing("PresetClient", "delete");
  // Imports the preset file the user chose: read whole, only when it is a
  // regular file of at most kImportFileLimit bytes (else, or when the read
  // fails, OrvaneError::storage with the reason), then decoded
  // (OrvaneError::presetFormat("无法解析预设文件")) and stored under a new
  // identifier with clamped settings.
  std::function<ProfilePreset(const std::filesystem::path& file)> importFile =
      unimplementedFailing("PresetClient", "importFile");

  // Every member reports "Unimplemented: 'PresetClient.<member>'" and throws
  // UnimplementedError naming it.
  static PresetClient testValue() { return {}; }
  // Lists previewPreset() alone, saves without storing, deletes nothing,
  // imports previewPreset() without reading the file.
  static PresetClient previewValue();

  // "夜间蓝光"; built once, shared.
  static const ProfilePreset& previewPreset();
};

}  // namespace orvane
