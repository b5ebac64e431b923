#include "OrvaneCore/Firmware/MD5HexString.hpp"

#include "OrvaneCore/Support/Digest.hpp"

namespace orvane {

std::string md5HexString(std::span<const std::uint8_t> bytes) {
  // Hands the work to Digest::md5Hex and asks for upper-case digits.
  return Digest::md5Hex(bytes, HexCase::upper);
}

}  // namespace orvane
