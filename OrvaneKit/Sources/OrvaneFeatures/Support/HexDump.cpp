/*
 * Formats bytes row by row with snprintf into a small buffer appended to the result.
 */
#include "OrvaneFeatures/Support/HexDump.hpp"

#include <cstdio>

namespace orvane {

std::string hexDump(std::span<const std::uint8_t> bytes, int bytesPerRow) {
  std::string text;
  if (bytesPerRow <= 0) return text;
  const auto rowLength = static_cast<std::size_t>(bytesPerRow);
  char buffer[24];
  for (std::size_t offset = 0; offset < bytes.size(); offset += rowLength) {
    if (offset > 0) text += '\n';
    // At least four hex digits; offsets past FFFF print wider, and 24 bytes hold a 16-digit size_t
    // plus two spaces.
    std::snprintf(buffer, sizeof buffer, "%04zX  ", offset);
    text += buffer;
    // Clamps the last row: 20 bytes at 16 per row give a second row from 16 to 20.
    const std::size_t end = bytes.size() - offset < rowLength ? bytes.size() : offset + rowLength;
    for (std::size_t index = offset; index < end; ++index) {
      if (index > offset) text += ' ';
      std::snprintf(buffer, sizeof buffer, "%02X", static_cast<unsigned>(bytes[index]));
      text += buffer;
    }
  }
  return text;
}

}  // namespace orvane
