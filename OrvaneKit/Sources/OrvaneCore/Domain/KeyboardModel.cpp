/*
 * Holds the lookups and profile rules of a catalog row. Rows are found by vendor and product ID,
 * and lighting effects are resolved by code or by normalized name. supportedFields derives a field
 * set from the lighting kind and the sleep flag, applicableFields narrows it by the wanted effect,
 * and applying copies just those fields onto a base profile. The toString overloads give the fixed
 * text of each enum value.
 */
#include "OrvaneCore/Domain/KeyboardModel.hpp"

#include "OrvaneCore/Support/UnicodeText.hpp"

namespace orvane {

KeyboardModel::KeyboardModel(std::string name, std::uint16_t vendorID, std::uint16_t productID,
                             int deviceIndex, Kind kind, bool isWireless,
                             std::optional<std::string> catalogName, std::uint16_t vendorUsagePage,
                             std::uint8_t vendorReportID, std::optional<OTAInterface> ota,
                             FirmwareFamily firmwareFamily, KeyboardLayout layout, int profileCount,
                             Lighting lighting, std::vector<LightingEffect> lightingEffects,
                             bool hasSleepSettings, Verification verification)
    : name(std::move(name)),
      vendorID(vendorID),
      productID(productID),
      deviceIndex(deviceIndex),
      kind(kind),
      isWireless(isWireless),
      catalogName(std::move(catalogName)),
      vendorUsagePage(vendorUsagePage),
      vendorReportID(vendorReportID),
      ota(ota),
      firmwareFamily(firmwareFamily),
      layout(std::move(layout)),
      profileCount(profileCount),
      lighting(lighting),
      lightingEffects(lighting == Lighting::none ? std::vector<LightingEffect>{}
                                                 : std::move(lightingEffects)),
      hasSleepSettings(hasSleepSettings),
      verification(verification) {}

const KeyboardModel* KeyboardModel::findRow(std::uint16_t vendorID, std::uint16_t productID) {
  // A linear scan over the static catalog in row order, so the pointer stays valid and the
  // earliest matching row wins.
  for (const auto& row : all()) {
    if (row.vendorID == vendorID && row.productID == productID) return &row;
  }
  return nullptr;
}

std::optional<KeyboardModel> KeyboardModel::find(std::uint16_t vendorID, std::uint16_t productID) {
  if (const KeyboardModel* row = findRow(vendorID, productID)) return *row;
  return std::nullopt;
}

// Linear search by raw code in the model's own list; a model without lighting has an empty list
// and always yields nothing.
std::optional<LightingEffect> KeyboardModel::effect(std::uint8_t code) const {
  for (const auto& candidate : lightingEffects) {
    if (candidate.rawValue == code) return candidate;
  }
  return std::nullopt;
}

// Works on whole characters rather than bytes, so multi-byte names survive intact; "Single Key",
// "single-key" and "SINGLE_KEY" all become "singlekey".
std::string normalizedEffectName(std::string_view text) {
  std::string result;
  for (const std::string& character : unicode::characters(unicode::lowercased(text))) {
    if (character == "-" || character == "_" || unicode::isWhitespaceCharacter(character)) continue;
    result += character;
  }
  return result;
}

std::optional<LightingEffect> KeyboardModel::effectNamed(std::string_view text) const {
  std::string wanted = normalizedEffectName(text);
  // Blank or separator-only input such as "- _" normalizes to an empty string and is refused
  // before any comparison.
  if (wanted.empty()) return std::nullopt;
  for (const auto& candidate : lightingEffects) {
    if (normalizedEffectName(candidate.englishName) == wanted ||
        normalizedEffectName(candidate.name) == wanted) {
      return candidate;
    }
  }
  return std::nullopt;
}

ProfileFieldSet KeyboardModel::supportedFields() const {
  ProfileFieldSet fields;
  // Any lighting adds effect, brightness and speed, RGB adds the two colour fields, and sleep
  // settings add two timing fields; a single-colour model with sleep gets five fields.
  if (lighting != Lighting::none) {
    fields.insert({ProfileField::effect, ProfileField::brightness, ProfileField::speed});
  }
  if (lighting == Lighting::rgb) {
    fields.insert({ProfileField::randomColor, ProfileField::color});
  }
  if (hasSleepSettings) {
    fields.insert({ProfileField::sleepSeconds, ProfileField::deepSleepMinutes});
  }
  return fields;
}

ProfileFieldSet KeyboardModel::applicableFields(const ProfileSettings& settings) const {
  ProfileFieldSet fields = supportedFields();
  // The effect field survives only when the wanted code exists in this model's list; code 22 on a
  // model with plain rgbEffects is dropped while brightness still applies.
  if (!effect(settings.effect)) fields.erase(ProfileField::effect);
  return fields;
}

ProfileSettings KeyboardModel::applying(const ProfileSettings& wanted,
                                        const ProfileSettings& base) const {
  ProfileSettings result = base;
  // Only supported fields, plus the effect when it is valid, are overwritten; every other field
  // keeps base's value.
  for (ProfileField field : applicableFields(wanted)) {
    result.assign(field, wanted);
  }
  return result;
}

std::string_view toString(KeyboardModel::Kind kind) {
  // There are only two kinds, so any value other than keyboard prints "receiver".
  return kind == KeyboardModel::Kind::keyboard ? "keyboard" : "receiver";
}

std::string_view toString(KeyboardModel::Lighting lighting) {
  switch (lighting) {
    case KeyboardModel::Lighting::none:
      return "none";
    case KeyboardModel::Lighting::singleColor:
      return "singleColor";
    case KeyboardModel::Lighting::rgb:
      return "rgb";
  }
  // Reached only for a value outside the enumerators; it falls back to the text of none.
  return "none";
}

std::string_view toString(KeyboardModel::FirmwareFamily family) {
  switch (family) {
    case KeyboardModel::FirmwareFamily::telinkUSBOTA:
      return "telinkUSBOTA";
    case KeyboardModel::FirmwareFamily::sonixISP:
      return "sonixISP";
    case KeyboardModel::FirmwareFamily::downloadResource:
      return "downloadResource";
    case KeyboardModel::FirmwareFamily::fireWare2:
      return "fireWare2";
    case KeyboardModel::FirmwareFamily::evisionTelink:
      return "evisionTelink";
    case KeyboardModel::FirmwareFamily::nordicDFU:
      return "nordicDFU";
    case KeyboardModel::FirmwareFamily::unpublished:
      return "unpublished";
  }
  // Same fallback for an out-of-range family value.
  return "unpublished";
}

std::string_view toString(KeyboardModel::Verification verification) {
  // Any value other than hardware prints "driver".
  return verification == KeyboardModel::Verification::hardware ? "hardware" : "driver";
}

}  // namespace orvane
