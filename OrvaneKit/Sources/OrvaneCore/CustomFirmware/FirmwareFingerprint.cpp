/*
 * Compares a stock fingerprint with a decoded updater image.
 */
#include "OrvaneCore/CustomFirmware/FirmwareFingerprint.hpp"

#include "OrvaneCore/Firmware/UpdaterImage.hpp"

namespace orvane {

bool FirmwareFingerprint::matches(const UpdaterImage& image) const noexcept {
  // A negative size never matches; the check stops it from being converted into a huge unsigned
  // length.
  return image.vendorID == vendorID && image.productID == productID && size >= 0 &&
         image.firmware.size() == static_cast<std::uint64_t>(size) && image.embeddedCRC == crc;
}

}  // namespace orvane
