#pragma once

// Small definition documents and sound Telink images for the custom-firmware
// tests.

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "OrvaneCore/CustomFirmware/CustomFirmwareError.hpp"
#include "OrvaneCore/CustomFirmware/DefinitionIssue.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareDefinition.hpp"
#include "OrvaneCore/Firmware/Checksums.hpp"
#include "OrvaneCore/Firmware/UpdaterImage.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

// Readable failure messages.
inline void PrintTo(const DefinitionIssue& issue, std::ostream* out) {
  *out << issue.description();
}
inline void PrintTo(const CustomFirmwareError& error, std::ostream* out) { *out << error.what(); }

}  // namespace orvane

namespace orvane::testing {

using Bytes = std::vector<std::uint8_t>;

inline std::uint32_t readLE32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
         std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

// Writes the image's CRC into its last four bytes.
inline void sealTelinkImage(Bytes& image) {
  const std::size_t at = image.size() - 4;
  const std::uint32_t crc = Checksums::crc32(std::span(image).first(at));
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

// A sound Telink image: a byte pattern, its length at bytes 24-27 and its
// CRC in the last four bytes.
inline Bytes telinkImage(std::size_t length) {
  Bytes image(length);
  for (std::size_t i = 0; i < length; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
  for (int i = 0; i < 4; ++i) image[24 + i] = static_cast<std::uint8_t>(length >> (8 * i));
  sealTelinkImage(image);
  return image;
}

inline UpdaterImage updaterImage(Bytes firmware, std::uint16_t vendorID = 0x046A,
                                 std::uint16_t productID = 0x01E2) {
  const std::uint32_t crc = readLE32(firmware, firmware.size() - 4);
  return UpdaterImage{vendorID, productID, 5, 0xFFEF, std::move(firmware), crc};
}

inline std::string hexText(std::span<const std::uint8_t> bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (auto b : bytes) {
    if (!text.empty()) text += ' ';
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

inline std::vector<std::uint8_t> documentBytes(const Json& json) {
  std::string text = json.dump();
  return {text.begin(), text.end()};
}

}  // namespace orvane::testing
