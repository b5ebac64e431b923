/*
 * Converts a stored preset into the entity that a preset parameter shows, naming the catalog model
 * when the preset's product ID matches one.
 */
#include "Shortcuts/PresetEntity.hpp"

#include "OrvaneCore/Domain/KeyboardModel.hpp"

namespace orvane {

PresetEntity PresetEntity::from(const ProfilePreset& preset) {
  std::optional<std::string> modelName;
  // If there is no product ID, or no catalog row matches it under the maker's vendor ID, modelName
  // stays empty. The subtitle then falls back to anyModel.
  if (preset.productID) {
    if (const KeyboardModel* model =
            KeyboardModel::findRow(KeyboardModel::makerVendorID, *preset.productID)) {
      modelName = model->name;
    }
  }
  return {preset.id, preset.name, std::move(modelName)};
}

DisplayRepresentation PresetEntity::displayRepresentation() const {
  return {name, modelName.value_or(std::string(anyModel)), {}};
}

}  // namespace orvane
