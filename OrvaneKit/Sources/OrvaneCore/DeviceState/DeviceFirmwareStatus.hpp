#pragma once

#include <cstdint>

namespace orvane {

// The firmware identity read over the update interface.
struct DeviceFirmwareStatus {
  std::uint32_t version = 0;  // firmware version code
  std::uint32_t crc = 0;      // the CRC the firmware reports

  friend constexpr bool operator==(const DeviceFirmwareStatus&,
                                   const DeviceFirmwareStatus&) = default;
};

}  // namespace orvane
