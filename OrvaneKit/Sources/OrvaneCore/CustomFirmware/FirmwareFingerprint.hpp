#pragma once

#include <cstdint>
#include <string>

namespace orvane {

struct UpdaterImage;

// The stock firmware that a definition patches.
struct FirmwareFingerprint {
  std::uint16_t vendorID = 0;
  std::uint16_t productID = 0;
  std::uint16_t versionCode = 0;
  // The stock release's name in the official firmware catalog.
  std::string catalogName;
  std::int64_t size = 0;  // the image's length in bytes
  std::uint32_t crc = 0;  // as the updater embeds it and the keyboard reports it

  // Vendor ID, product ID, image length and embedded CRC all equal the
  // fingerprint's; version code and catalog name are not compared.
  bool matches(const UpdaterImage& image) const noexcept;

  friend bool operator==(const FirmwareFingerprint&, const FirmwareFingerprint&) = default;
};

}  // namespace orvane
