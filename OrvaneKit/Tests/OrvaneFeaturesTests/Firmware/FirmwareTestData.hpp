#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "OrvaneCore/Firmware/FirmwarePackage.hpp"
#include "OrvaneCore/Support/UUID.hpp"
#include "OrvaneFeaturesTests/DeviceInfo/DeviceInfoTestData.hpp"

namespace orvane::testing::firmware {

inline UUID packageID(std::uint8_t n) {
  UUID::Bytes bytes{};
  bytes[15] = n;
  return UUID(bytes);
}

// An image for `keyboard`'s model on the standard update interface, of
// `size` bytes with `crc` as its embedded CRC.
inline UpdaterImage image(const KeyboardSummary& keyboard, std::uint32_t crc,
                          std::size_t size = 1000) {
  UpdaterImage image;
  image.vendorID = keyboard.id.vendorID;
  image.productID = keyboard.id.productID;
  image.reportID = 5;
  image.usagePage = 0xFFEF;
  image.firmware.assign(size, 0x5A);
  image.embeddedCRC = crc;
  return image;
}

inline FirmwarePackage catalogPackage(std::uint8_t n, UpdaterImage image,
                                      FirmwareRelease from = release()) {
  return FirmwarePackage{packageID(n), FirmwarePackage::Source::catalog(std::move(from)),
                         "0123456789ABCDEF0123456789ABCDEF", std::move(image)};
}

inline FirmwarePackage localPackage(std::uint8_t n, UpdaterImage image,
                                    std::string path = "/home/u/Downloads/TAROK75 升级.exe") {
  return FirmwarePackage{packageID(n), FirmwarePackage::Source::localFile(std::move(path)),
                         "FEDCBA9876543210FEDCBA9876543210", std::move(image)};
}

inline FirmwarePackage customPackage(std::uint8_t n, UpdaterImage image) {
  return FirmwarePackage{packageID(n),
                         FirmwarePackage::Source::customBuild(packageID(99), "夜间版"),
                         "00000000000000000000000000000000", std::move(image)};
}

// A wireless keyboard of a model whose updates the application does not
// flash (QV TAROK 98, FIRE_WARE2).
inline KeyboardSummary unsupportedKeyboard() {
  KeyboardSummary keyboard = wirelessKeyboard();
  keyboard.id = KeyboardID{0x046A, 0x01E6, 0x03100000};
  keyboard.product = "TAROK 98";
  return keyboard;
}

}  // namespace orvane::testing::firmware

// Each screen's helpers have a namespace of their own (identical names in one
// test executable would silently share one definition); its tests see them
// unqualified.
namespace orvane::testing {
using namespace firmware;
}  // namespace orvane::testing
