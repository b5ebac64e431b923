#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orvane {

// The Telink firmware image of an official updater and the identity of the
// keyboard it is for, as carried by the updater's "param_128K" and "code_2M"
// resources. Also built memberwise, for patched images.
struct UpdaterImage {
  std::uint16_t vendorID = 0;
  std::uint16_t productID = 0;
  // Report ID and usage page of the keyboard's update interface.
  std::uint8_t reportID = 0;
  std::uint16_t usagePage = 0;
  // The image itself, sent byte for byte.
  std::vector<std::uint8_t> firmware;
  // The CRC stored in the image's last four bytes (little-endian).
  std::uint32_t embeddedCRC = 0;

  // Extracts the image from a whole updater file. Throws
  // OrvaneError::firmwareFormat.
  static UpdaterImage fromUpdater(std::span<const std::uint8_t> updater);

  // Extracts the image from the bytes of "param_128K" and "code_2M". Throws
  // OrvaneError::firmwareFormat.
  static UpdaterImage fromResources(std::span<const std::uint8_t> parameters,
                                    std::span<const std::uint8_t> code);

  // The Telink header's image-length field (bytes 24-27, little-endian); 0
  // for an image too short to hold it.
  std::uint32_t headerLength() const noexcept;

  // CRC-32/JAMCRC of the image without its last four bytes.
  std::uint32_t computedCRC() const noexcept;

  // Checks that the image is a sound Telink image before anything is sent.
  // Throws OrvaneError::checksumMismatch or OrvaneError::firmwareFormat.
  void validateTelink() const;

  friend bool operator==(const UpdaterImage&, const UpdaterImage&) = default;
};

}  // namespace orvane
