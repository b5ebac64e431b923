/*
 * Defines a saved profile preset, its JSON file form and its conversion into a patch for one
 * keyboard model. fileData() writes a preset and fromFileData() reads one back, turning any
 * decoding error into presetFormat and shortening overlong names.
 */
#include "OrvaneCore/Domain/ProfilePreset.hpp"

#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Support/IsoDate.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneCore/Support/UnicodeText.hpp"

namespace orvane {

// createdAt is floored to whole seconds here and in from_json, so presets built in memory and
// presets read from a file hold the same precision.
ProfilePreset::ProfilePreset(UUID id, std::string name,
                             std::chrono::system_clock::time_point createdAt,
                             std::optional<std::uint16_t> productID, ProfileSettings settings)
    : id(id),
      name(std::move(name)),
      createdAt(std::chrono::floor<std::chrono::seconds>(createdAt)),
      productID(productID),
      settings(settings) {}

// Names compare through unicode::canonicallyEqual instead of byte by byte, and all other members
// compare directly.
bool operator==(const ProfilePreset& a, const ProfilePreset& b) {
  return a.id == b.id && unicode::canonicallyEqual(a.name, b.name) && a.createdAt == b.createdAt &&
         a.productID == b.productID && a.settings == b.settings;
}

void to_json(Json& json, const ProfilePreset& value) {
  json = Json{{"id", value.id.description()},
              {"name", value.name},
              {"createdAt", formatIsoDate(value.createdAt)},
              {"settings", value.settings}};
  // productID is written only when present, matching readOptional in from_json.
  if (value.productID) json["productID"] = *value.productID;
}

void from_json(const Json& json, ProfilePreset& value) {
  value.id = json::read<UUID>(json, "id");
  value.name = json::read<std::string>(json, "name");
  value.createdAt = std::chrono::floor<std::chrono::seconds>(
      json::read<std::chrono::system_clock::time_point>(json, "createdAt"));
  value.productID = json::readOptional<std::uint16_t>(json, "productID");
  value.settings = json::read<ProfileSettings>(json, "settings");
}

std::string ProfilePreset::fileData() const {
  return writeJson(Json(*this), JsonStyle::pretty, JsonSlashes::escaped);
}

ProfilePreset ProfilePreset::fromFileData(std::string_view data) {
  ProfilePreset preset;
  try {
    preset = json::as<ProfilePreset>(parseJson(data));
  } catch (const JsonDecodingError&) {
    // Only JsonDecodingError is converted, and other exceptions pass through unchanged.
    throw OrvaneError::presetFormat("无法解析预设文件");
  }
  // Byte size comes first as a cheap test: a name no longer in bytes than the character limit
  // cannot be over it in characters.
  if (preset.name.size() > nameCharacterLimit) {
    preset.name = unicode::leadingCharacters(preset.name, nameCharacterLimit, nameByteLimit);
  }
  return preset;
}

bool ProfilePreset::isCompatible(const KeyboardSummary& keyboard) const {
  // A preset without a productID fits every keyboard.
  return !productID || *productID == keyboard.id.productID;
}

ProfilePatch ProfilePreset::patch(const KeyboardModel& model) const {
  // A patch without fields carries no values.
  return ProfilePatch(settings, model.applicableFields(settings));
}

}  // namespace orvane
