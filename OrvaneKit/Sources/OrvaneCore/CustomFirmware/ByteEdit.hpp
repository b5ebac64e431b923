#pragma once

#include <cstdint>
#include <vector>

namespace orvane {

// One patch of a firmware image: at `offset` the stock image holds
// `original`, and `replacement` is written there instead.
struct ByteEdit {
  std::int64_t offset = 0;
  std::vector<std::uint8_t> original;
  std::vector<std::uint8_t> replacement;

  // The positions, within the shorter of the two arrays, at which they differ.
  std::int64_t changedByteCount() const noexcept;

  friend bool operator==(const ByteEdit&, const ByteEdit&) = default;
};

}  // namespace orvane
