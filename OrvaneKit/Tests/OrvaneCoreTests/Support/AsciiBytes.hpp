#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace orvane::testing {

// The bytes of a text written in ASCII, as checksums, digests and file formats read them.
inline std::vector<std::uint8_t> asciiBytes(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace orvane::testing
