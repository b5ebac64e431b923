#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "OrvaneCore/CustomFirmware/FirmwareDefinition.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareVariant.hpp"
#include "OrvaneCore/Firmware/FirmwarePackage.hpp"

namespace orvane {

// A prepared installation: the package to write for a definition, built for
// a variant or the stock package itself for a restore.
struct CustomFirmwareInstall {
  std::string definitionID;
  FirmwarePackage package;
  // Absent for a restore of the stock firmware.
  std::optional<FirmwareVariant> variant;

  // The restore install of `definition`: the stock package once proven
  // (FirmwareDefinition::verifyStock), unchanged.
  static CustomFirmwareInstall stock(const FirmwareDefinition& definition,
                                     const FirmwarePackage& package);

  // The CRC the keyboard must report once the image is installed.
  std::uint32_t crc() const noexcept { return package.image.embeddedCRC; }

  // Packages compare by identifier (FirmwarePackage's equality).
  friend bool operator==(const CustomFirmwareInstall&, const CustomFirmwareInstall&) = default;
};

}  // namespace orvane
