#pragma once

#include <cstdint>
#include <span>

namespace orvane {

// The 32-bit little-endian number in the first four of `bytes`, as firmware
// images, updater resources and the update protocol lay numbers out. The
// caller has checked that there are four.
inline std::uint32_t littleEndian32(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace orvane
