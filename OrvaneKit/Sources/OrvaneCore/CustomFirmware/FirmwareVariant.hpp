#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvaneCore/CustomFirmware/FirmwareDefinition.hpp"
#include "OrvaneCore/Support/JsonFwd.hpp"
#include "OrvaneCore/Support/UUID.hpp"

namespace orvane {

// A named, saved set of option choices for one definition; one file each.
struct FirmwareVariant {
  static constexpr std::string_view fileExtension = "orvanefirmware";

  UUID id;
  std::string name;
  std::string definitionID;
  FirmwareSelections selections;
  // Whole seconds, as the file keeps them, so that a saved variant reads
  // back equal to itself.
  std::chrono::sys_seconds createdAt;
  std::chrono::sys_seconds updatedAt;
  // The CRC of the image last built from it; absent until a build.
  std::optional<std::uint32_t> builtCRC;

  FirmwareVariant() = default;
  // Dates are cut to whole seconds; without `updatedAt` it is the creation
  // date.
  FirmwareVariant(UUID id, std::string name, std::string definitionID,
                  FirmwareSelections selections, std::chrono::system_clock::time_point createdAt,
                  std::optional<std::chrono::system_clock::time_point> updatedAt = std::nullopt,
                  std::optional<std::uint32_t> builtCRC = std::nullopt);

  // The variant file: pretty JSON, sorted keys, "/" escaped, no builtCRC key
  // when absent.
  std::string encodedDocument() const;
  // Reads a variant file. Throws CustomFirmwareError::invalidVariant with the
  // decoder's description.
  static FirmwareVariant fromDocument(std::string_view document);

  friend bool operator==(const FirmwareVariant&, const FirmwareVariant&) = default;
};

void to_json(Json& json, const FirmwareVariant& value);
void from_json(const Json& json, FirmwareVariant& value);

// Selections maps in files: an object of strings keyed by option id.
FirmwareSelections selectionsFromJson(const Json& json, std::string_view path);

}  // namespace orvane
