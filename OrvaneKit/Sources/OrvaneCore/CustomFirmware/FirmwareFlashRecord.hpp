#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "OrvaneCore/CustomFirmware/FirmwareDefinition.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneCore/Support/JsonFwd.hpp"
#include "OrvaneCore/Support/UUID.hpp"

namespace orvane {

// One entry of the flash history: an image the custom-firmware service
// installed and verified on a keyboard.
struct FirmwareFlashRecord {
  UUID id;
  // Whole seconds, as the history file keeps them.
  std::chrono::sys_seconds date;
  KeyboardID keyboard;
  std::string definitionID;
  std::uint32_t crc = 0;
  // The saved variant installed; absent for a restore of the stock image.
  std::optional<UUID> variantID;
  std::optional<std::string> variantName;
  FirmwareSelections selections;

  FirmwareFlashRecord() = default;
  // The date is cut to whole seconds.
  FirmwareFlashRecord(UUID id, std::chrono::system_clock::time_point date, KeyboardID keyboard,
                      std::string definitionID, std::uint32_t crc, std::optional<UUID> variantID,
                      std::optional<std::string> variantName, FirmwareSelections selections);

  friend bool operator==(const FirmwareFlashRecord&, const FirmwareFlashRecord&) = default;
};

// The history file's element; "variantID" and "variantName" only when
// present, the keyboard as three decimal numbers.
void to_json(Json& json, const FirmwareFlashRecord& value);
void from_json(const Json& json, FirmwareFlashRecord& value);

}  // namespace orvane
