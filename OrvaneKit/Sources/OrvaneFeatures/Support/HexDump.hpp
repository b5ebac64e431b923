#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace orvane {

// Raw bytes as rows of upper-case hexadecimal pairs, each row led by the
// offset of its first byte ("0010  0A FF …"); rows are joined by line feeds,
// with none after the last. A row length of zero or less gives the empty
// text: no caller passes one, and there is no sensible row to draw.
std::string hexDump(std::span<const std::uint8_t> bytes, int bytesPerRow);

}  // namespace orvane
