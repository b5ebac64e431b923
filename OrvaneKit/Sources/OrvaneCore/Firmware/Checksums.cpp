/*
 * Computes the three firmware checksums over a byte span: a table-driven CRC-32, a bitwise CRC-16
 * and a plain byte sum, none of which keeps state between calls.
 */
#include "OrvaneCore/Firmware/Checksums.hpp"

#include <array>

namespace orvane {

namespace {

// Built at compile time, so concurrent first use needs no guard.
constexpr std::array<std::uint32_t, 256> makeCrc32Table() {
  std::array<std::uint32_t, 256> table{};
  // Each entry is the register after shifting its index through eight reflected steps, so crc32()
  // consumes a whole byte with one lookup.
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    table[i] = value;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kCrc32Table = makeCrc32Table();

}  // namespace

std::uint32_t Checksums::crc32(std::span<const std::uint8_t> bytes) noexcept {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t byte : bytes) crc = kCrc32Table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return crc;
}

std::uint16_t Checksums::crc16(std::span<const std::uint8_t> bytes) noexcept {
  std::uint16_t crc = 0xFFFF;
  for (std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

std::int64_t Checksums::sum(std::span<const std::uint8_t> bytes) noexcept {
  std::int64_t total = 0;
  // Each byte adds 0–255, so the int64 total is the sum of the bytes taken as unsigned values.
  for (std::uint8_t byte : bytes) total += byte;
  return total;
}

}  // namespace orvane
