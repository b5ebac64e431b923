#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// The identity of one attached keyboard. The location ID tells apart two
// keyboards of the same model. Its text form "%04X:%04X@%08X" crosses the
// control socket, the command line and the shortcut actions.
struct KeyboardID {
  std::uint16_t vendorID = 0;
  std::uint16_t productID = 0;
  std::uint32_t locationID = 0;

  // Exact inverse of description(): exactly 4, 4 and 8 hexadecimal digits
  // (either case) around ":" and "@"; nothing is trimmed.
  static std::optional<KeyboardID> parse(std::string_view text);

  std::string description() const;

  friend constexpr bool operator==(const KeyboardID&, const KeyboardID&) = default;
};

void to_json(Json& json, const KeyboardID& value);
void from_json(const Json& json, KeyboardID& value);

}  // namespace orvane

template <>
struct std::hash<orvane::KeyboardID> {
  std::size_t operator()(const orvane::KeyboardID& value) const noexcept {
    std::uint64_t packed = (static_cast<std::uint64_t>(value.vendorID) << 48) |
                           (static_cast<std::uint64_t>(value.productID) << 32) | value.locationID;
    return std::hash<std::uint64_t>{}(packed);
  }
};
