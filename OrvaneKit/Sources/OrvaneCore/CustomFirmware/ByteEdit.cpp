/*
 * Counts the positions at which a patch's original and replacement bytes differ, comparing only up
 * to the shorter array's length.
 */
#include "OrvaneCore/CustomFirmware/ByteEdit.hpp"

#include <algorithm>

namespace orvane {

std::int64_t ByteEdit::changedByteCount() const noexcept {
  // Lengths 3 and 5 compare three positions; the two extra replacement bytes never count.
  const std::size_t common = std::min(original.size(), replacement.size());
  std::int64_t count = 0;
  for (std::size_t i = 0; i < common; ++i) {
    if (original[i] != replacement[i]) ++count;
  }
  return count;
}

}  // namespace orvane
