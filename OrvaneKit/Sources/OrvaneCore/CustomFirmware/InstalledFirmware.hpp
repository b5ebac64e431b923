#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "OrvaneCore/CustomFirmware/FirmwareDefinition.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareFlashRecord.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareVariant.hpp"
#include "OrvaneCore/Support/UUID.hpp"

namespace orvane {

// What a keyboard runs, as far as its firmware CRC tells.
struct InstalledFirmware {
  // The stock image of the definition with that id.
  struct Stock {
    std::string definitionID;
    friend bool operator==(const Stock&, const Stock&) = default;
  };
  // The last build of a saved variant.
  struct Variant {
    UUID id;
    std::string definitionID;
    friend bool operator==(const Variant&, const Variant&) = default;
  };
  // Installed by the custom-firmware service, but no saved variant carries
  // the CRC now: the newest such history entry.
  struct EarlierBuild {
    FirmwareFlashRecord record;
    friend bool operator==(const EarlierBuild&, const EarlierBuild&) = default;
  };
  struct Unknown {
    std::uint32_t crc = 0;
    friend bool operator==(const Unknown&, const Unknown&) = default;
  };

  using Case = std::variant<Stock, Variant, EarlierBuild, Unknown>;
  Case value;

  // Precedence: a definition's stock CRC; the variant named by the newest
  // history entry for the CRC; the most recently updated variant built to
  // the CRC; the newest history entry; unknown.
  static InstalledFirmware identify(std::uint32_t crc,
                                    std::span<const FirmwareDefinition> definitions,
                                    std::span<const FirmwareVariant> variants,
                                    std::span<const FirmwareFlashRecord> records);

  friend bool operator==(const InstalledFirmware&, const InstalledFirmware&) = default;
};

}  // namespace orvane
