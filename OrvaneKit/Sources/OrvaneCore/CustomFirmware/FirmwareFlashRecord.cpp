/*
 * Builds flash-history entries and converts them to and from the history file's JSON. Dates are
 * floored to whole seconds both in the constructor and when decoding, so a record reads back equal
 * to the one written. The optional variant fields are written only when set and read back as
 * absent when missing.
 */
#include "OrvaneCore/CustomFirmware/FirmwareFlashRecord.hpp"

#include "OrvaneCore/CustomFirmware/FirmwareVariant.hpp"
#include "OrvaneCore/Support/IsoDate.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

FirmwareFlashRecord::FirmwareFlashRecord(UUID id, std::chrono::system_clock::time_point date,
                                         KeyboardID keyboard, std::string definitionID,
                                         std::uint32_t crc, std::optional<UUID> variantID,
                                         std::optional<std::string> variantName,
                                         FirmwareSelections selections)
    : id(id),
      date(std::chrono::floor<std::chrono::seconds>(date)),
      keyboard(keyboard),
      definitionID(std::move(definitionID)),
      crc(crc),
      variantID(variantID),
      variantName(std::move(variantName)),
      selections(std::move(selections)) {}

void to_json(Json& json, const FirmwareFlashRecord& value) {
  json = Json{{"id", value.id.description()},
              {"date", formatIsoDate(value.date)},
              {"keyboard", Json(value.keyboard)},
              {"definitionID", value.definitionID},
              {"crc", value.crc},
              {"selections", Json(value.selections)}};
  // Absent optionals leave no key at all rather than a null.
  if (value.variantID) json["variantID"] = value.variantID->description();
  if (value.variantName) json["variantName"] = *value.variantName;
}

void from_json(const Json& json, FirmwareFlashRecord& value) {
  value.id = json::read<UUID>(json, "id");
  // The value is floored again because a file could hold fractional seconds, which would otherwise
  // break equality with a re-read record.
  value.date = std::chrono::floor<std::chrono::seconds>(
      json::read<std::chrono::system_clock::time_point>(json, "date"));
  value.keyboard = json::read<KeyboardID>(json, "keyboard");
  value.definitionID = json::read<std::string>(json, "definitionID");
  value.crc = json::read<std::uint32_t>(json, "crc");
  // A missing key decodes as no variant, which is the form a stock restore takes.
  value.variantID = json::readOptional<UUID>(json, "variantID");
  value.variantName = json::readOptional<std::string>(json, "variantName");
  // The shared selections decoder takes "$.selections" as its path, so its errors name the member
  // they failed on.
  value.selections = selectionsFromJson(json::read<Json>(json, "selections"), "$.selections");
}

}  // namespace orvane
