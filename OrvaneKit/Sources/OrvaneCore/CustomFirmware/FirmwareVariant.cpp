/*
 * Builds saved variants and converts them to and from the variant file's JSON. The constructor and
 * the decoder both floor dates to whole seconds, so an encoded variant decodes equal to itself.
 * `selectionsFromJson` is shared with the flash history's decoder. `fromDocument` turns any JSON
 * decoding failure into a variant error.
 */
#include "OrvaneCore/CustomFirmware/FirmwareVariant.hpp"

#include "OrvaneCore/CustomFirmware/CustomFirmwareError.hpp"
#include "OrvaneCore/Support/IsoDate.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

namespace {

std::chrono::sys_seconds wholeSeconds(std::chrono::system_clock::time_point date) {
  return std::chrono::floor<std::chrono::seconds>(date);
}

}  // namespace

// A missing `updatedAt` takes the raw `createdAt`, which is then floored like every other date.
FirmwareVariant::FirmwareVariant(UUID id, std::string name, std::string definitionID,
                                 FirmwareSelections selections,
                                 std::chrono::system_clock::time_point createdAt,
                                 std::optional<std::chrono::system_clock::time_point> updatedAt,
                                 std::optional<std::uint32_t> builtCRC)
    : id(id),
      name(std::move(name)),
      definitionID(std::move(definitionID)),
      selections(std::move(selections)),
      createdAt(wholeSeconds(createdAt)),
      updatedAt(wholeSeconds(updatedAt.value_or(createdAt))),
      builtCRC(builtCRC) {}

FirmwareSelections selectionsFromJson(const Json& json, std::string_view path) {
  // A non-object, such as an array or a string, is refused before any member is read.
  json::requireObject(json, path);
  FirmwareSelections result;
  for (const auto& [key, value] : json.items()) {
    // Every member must be a string. The error path is built from `path` and the key, so a failure
    // points at the offending option.
    result.emplace(key, json::as<std::string>(value, json::detail::memberPath(path, key)));
  }
  return result;
}

void to_json(Json& json, const FirmwareVariant& value) {
  json = Json{{"id", value.id.description()},
              {"name", value.name},
              {"definitionID", value.definitionID},
              {"selections", Json(value.selections)},
              {"createdAt", formatIsoDate(value.createdAt)},
              {"updatedAt", formatIsoDate(value.updatedAt)}};
  // No key is written when there has been no build, and `readOptional` below reads that back as
  // absent.
  if (value.builtCRC) json["builtCRC"] = *value.builtCRC;
}

void from_json(const Json& json, FirmwareVariant& value) {
  value.id = json::read<UUID>(json, "id");
  value.name = json::read<std::string>(json, "name");
  value.definitionID = json::read<std::string>(json, "definitionID");
  value.selections = selectionsFromJson(json::read<Json>(json, "selections"), "$.selections");
  value.createdAt =
      wholeSeconds(json::read<std::chrono::system_clock::time_point>(json, "createdAt"));
  value.updatedAt =
      wholeSeconds(json::read<std::chrono::system_clock::time_point>(json, "updatedAt"));
  value.builtCRC = json::readOptional<std::uint32_t>(json, "builtCRC");
}

std::string FirmwareVariant::encodedDocument() const {
  return writeJson(Json(*this), JsonStyle::pretty, JsonSlashes::escaped);
}

FirmwareVariant FirmwareVariant::fromDocument(std::string_view document) {
  try {
    return json::as<FirmwareVariant>(parseJson(document));
  } catch (const JsonDecodingError& error) {
    throw CustomFirmwareError::invalidVariant(error.what());
  }
}

}  // namespace orvane
