#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "OrvaneCore/CustomFirmware/ByteEdit.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareDefinition.hpp"
#include "OrvaneCore/Firmware/UpdaterImage.hpp"

namespace orvane {

// The result of one image build.
struct CustomFirmwareBuild {
  std::string definitionID;
  // The choices the image carries, without choices of stock values.
  FirmwareSelections selections;
  // Every edit of the non-stock choices, sorted by offset.
  std::vector<ByteEdit> edits;
  // The stock image's parameters with the patched bytes and their new CRC.
  UpdaterImage image;

  std::uint32_t crc() const noexcept { return image.embeddedCRC; }
  std::int64_t changedByteCount() const noexcept {
    std::int64_t count = 0;
    for (const auto& edit : edits) count += edit.changedByteCount();
    return count;
  }
  bool isStock() const noexcept { return edits.empty(); }

  friend bool operator==(const CustomFirmwareBuild&, const CustomFirmwareBuild&) = default;
};

}  // namespace orvane
