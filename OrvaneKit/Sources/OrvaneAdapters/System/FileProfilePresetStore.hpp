#pragma once

#include <filesystem>

#include "OrvaneCore/Automation/ProfilePresetStore.hpp"
#include "OrvaneCore/Diagnostics/Diagnostics.hpp"

namespace orvane {

// Presets kept as files, one per preset, "<UUID>.orvaneprofile" in the presets
// directory, shared by the application and the tool. The directory is the
// whole state: no index, no cache. Files are replaced atomically, so a
// concurrent list sees the old or the new preset, never half of one; a save
// cut short by the death of its process leaves a temporary file that no later
// save may replace, so the store removes such leftovers when it is built. Every
// operation runs in a presetIO span with the task's origin (background when
// it has none).
class FileProfilePresetStore final : public ProfilePresetStore {
 public:
  // The largest preset file that is read; larger files are left out.
  static constexpr std::size_t kFileLimit = 4 << 20;

  // Creates nothing on disk; removes the temporary files in the directory
  // that saves of dead processes left (removeAbandonedTemporaries).
  FileProfilePresetStore(std::filesystem::path directory, Diagnostics diagnostics);

  // Every readable preset file (regular, the exact extension, a valid
  // preset), newest first; a missing directory is an empty list. Unreadable
  // or invalid files are left out. Throws OrvaneError::storage with the
  // system's text when the directory cannot be listed.
  std::vector<ProfilePreset> list() override;
  // Writes the preset's file (creating the directory), replacing an earlier
  // one. Throws OrvaneError::storage with the system's text.
  void save(const ProfilePreset& preset) override;
  // Removes the preset's file; a missing one is no error. Throws
  // OrvaneError::storage with the system's text.
  void remove(const UUID& id) override;

  // "<directory>/<UUID>.orvaneprofile".
  std::filesystem::path presetFile(const UUID& id) const;

 private:
  std::filesystem::path directory_;
  Diagnostics diagnostics_;
};

}  // namespace orvane
