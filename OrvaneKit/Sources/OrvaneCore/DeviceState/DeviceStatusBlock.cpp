/*
 * Decodes the vendor status reply. It checks the length and then the magic word, reads the two
 * IDs, maps the connection word to a mode and keeps the payload as received.
 */
#include "OrvaneCore/DeviceState/DeviceStatusBlock.hpp"

#include <cstdio>
#include <string>

#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane {

namespace {

// Little-endian, e.g. bytes 0xAA then 0x55 give 0x55AA. The caller keeps offset + 1 in range,
// which decode does by requiring 12 bytes first.
std::uint16_t littleEndian16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

}  // namespace

DeviceStatusBlock DeviceStatusBlock::decode(std::span<const std::uint8_t> payload) {
  if (payload.size() < 12) {
    throw OrvaneError::malformedReply("status block too short (" + std::to_string(payload.size()) +
                                      ")");
  }
  std::uint16_t found = littleEndian16(payload, 0);
  if (found != magic) {
    // The buffer holds the message, its four hex digits and the terminator with room to spare.
    char text[48];
    std::snprintf(text, sizeof text, "status block magic 0x%04X != 0x55AA",
                  static_cast<unsigned>(found));
    throw OrvaneError::malformedReply(text);
  }
  DeviceStatusBlock block;
  block.vendorID = littleEndian16(payload, 4);
  block.productID = littleEndian16(payload, 6);
  std::uint16_t word = littleEndian16(payload, 10);
  if (word == 1) {
    block.mode = ConnectionMode::wired();
  } else if (word == 2 || word == 7) {
    block.mode = ConnectionMode::wireless(word);
  } else {
    block.mode = ConnectionMode::unknown(word);
  }
  block.raw.assign(payload.begin(), payload.end());
  return block;
}

}  // namespace orvane
