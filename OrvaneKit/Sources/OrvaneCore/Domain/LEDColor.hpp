#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// The colour of a key light. Its text form "#RRGGBB" is what users see, type
// and send through the automation entry points.
struct LEDColor {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;

  static const LEDColor white;

  // Accepts exactly "#RRGGBB" or "RRGGBB" (hexadecimal digits of either case).
  // Callers that accept looser input trim it themselves.
  static std::optional<LEDColor> fromHex(std::string_view text);

  // "#%02X%02X%02X", e.g. "#FF7200"; always parses back with fromHex.
  std::string description() const;

  friend constexpr bool operator==(const LEDColor&, const LEDColor&) = default;
};

inline constexpr LEDColor LEDColor::white{255, 255, 255};

// The JSON object {"r","g","b"}; reading requires every component and each
// must fit 0-255.
void to_json(Json& json, const LEDColor& value);
void from_json(const Json& json, LEDColor& value);

}  // namespace orvane

template <>
struct std::hash<orvane::LEDColor> {
  std::size_t operator()(const orvane::LEDColor& value) const noexcept {
    return std::hash<std::uint32_t>{}((static_cast<std::uint32_t>(value.r) << 16) |
                                      (static_cast<std::uint32_t>(value.g) << 8) | value.b);
  }
};
