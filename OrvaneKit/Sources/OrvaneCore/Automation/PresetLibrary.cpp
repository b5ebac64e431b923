/*
 * Builds presets from settings or file bytes and hands each to the shared store, with clamped
 * settings and a fresh UUID.
 */
#include "OrvaneCore/Automation/PresetLibrary.hpp"

#include <string>

#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Support/UnicodeText.hpp"

namespace orvane {

PresetLibrary::PresetLibrary(std::shared_ptr<ProfilePresetStore> store, Now now)
    : store_(std::move(store)), now_(std::move(now)) {}

ProfilePreset PresetLibrary::save(std::string_view name, const ProfileSettings& settings,
                                  const KeyboardSummary& keyboard) const {
  std::string trimmed = unicode::trimmed(name, unicode::CharacterSet::whitespacesAndNewlines);
  // The check comes after trimming, so a name of only spaces or line breaks fails before any UUID
  // or time is taken.
  if (trimmed.empty()) throw OrvaneError::presetFormat("预设名称为空");
  ProfilePreset preset(UUID::random(), std::move(trimmed), now_(), keyboard.id.productID,
                       settings.clamped());
  // If the store throws, the exception propagates and the preset is not returned.
  store_->save(preset);
  return preset;
}

ProfilePreset PresetLibrary::importPreset(std::string_view data) const {
  ProfilePreset preset = ProfilePreset::fromFileData(data);
  // A new identifier: an import never replaces a stored preset.
  preset.id = UUID::random();
  // Clamps imported settings as save does, since file contents may be out of range.
  preset.settings = preset.settings.clamped();
  store_->save(preset);
  return preset;
}

void PresetLibrary::remove(const UUID& id) const { store_->remove(id); }

std::vector<ProfilePreset> PresetLibrary::list() const { return store_->list(); }

}  // namespace orvane
