#pragma once

#include <cstdint>
#include <span>

namespace orvane {

// The checksums of the firmware code: the image CRC, the CRC of every OTA data
// packet and the additive sum. Our own code on purpose: the image CRC is
// JAMCRC, which zlib's crc32 (with its final inversion) is not.
namespace Checksums {

// CRC-32/JAMCRC: reflected polynomial 0xEDB88320, initial value 0xFFFFFFFF,
// no final inversion. An empty range gives 0xFFFFFFFF.
std::uint32_t crc32(std::span<const std::uint8_t> bytes) noexcept;

// CRC-16/MODBUS: reflected polynomial 0xA001, initial value 0xFFFF, no final
// XOR.
std::uint16_t crc16(std::span<const std::uint8_t> bytes) noexcept;

// The sum of the bytes as unsigned values.
std::int64_t sum(std::span<const std::uint8_t> bytes) noexcept;

}  // namespace Checksums

}  // namespace orvane
