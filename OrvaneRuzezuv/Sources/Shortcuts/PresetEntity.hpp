#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "OrvaneCore/Domain/ProfilePreset.hpp"
#include "OrvaneCore/Support/UUID.hpp"
#include "Shortcuts/DisplayRepresentation.hpp"

namespace orvane {

// A saved lighting preset as the shortcut actions name it. A saved shortcut
// keeps only `id`.
struct PresetEntity {
  static constexpr std::string_view typeDisplayName = "灯光预设";
  // The subtitle of a preset that names no model of the catalog.
  static constexpr std::string_view anyModel = "适用于任何型号";

  UUID id;
  std::string name;
  // The catalog model the preset was saved from; none when the preset
  // carries no product ID or the catalog has no model with it.
  std::optional<std::string> modelName;

  // The preset's identifier and name; the model looked up with the maker's
  // vendor ID, which presets imply.
  static PresetEntity from(const ProfilePreset& preset);

  // Title `name`, subtitle the model's name or "适用于任何型号".
  DisplayRepresentation displayRepresentation() const;

  friend bool operator==(const PresetEntity&, const PresetEntity&) = default;
};

}  // namespace orvane
