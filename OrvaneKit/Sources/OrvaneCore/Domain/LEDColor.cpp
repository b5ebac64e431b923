/*
 * Converts key-light colours between the packed "#RRGGBB" text form and the {"r","g","b"} JSON
 * object.
 */
#include "OrvaneCore/Domain/LEDColor.hpp"

#include <cstdio>

#include "OrvaneCore/Support/IntegerText.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

// Example: "#FF7200" parses to 0xFF7200, and shifting by 16 and 8 and truncating each to a byte
// gives r 0xFF, g 0x72, b 0x00.
std::optional<LEDColor> LEDColor::fromHex(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  // Byte length: a non-ASCII character can never be a digit anyway.
  const auto parsed =
      parseInteger<std::uint32_t>(text, {.radix = 16, .minDigits = 6, .maxDigits = 6});
  if (!parsed) return std::nullopt;
  const std::uint32_t value = *parsed;
  return LEDColor{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                  static_cast<std::uint8_t>(value)};
}

std::string LEDColor::description() const {
  // Eight bytes hold the seven characters of "#RRGGBB" plus the terminator.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>(r),
                static_cast<unsigned>(g), static_cast<unsigned>(b));
  return text;
}

void to_json(Json& json, const LEDColor& value) {
  json = Json{{"r", value.r}, {"g", value.g}, {"b", value.b}};
}

// Reads into a local and assigns only after all three reads return, so a read that throws leaves
// value as it was.
void from_json(const Json& json, LEDColor& value) {
  LEDColor color;
  color.r = json::read<std::uint8_t>(json, "r");
  color.g = json::read<std::uint8_t>(json, "g");
  color.b = json::read<std::uint8_t>(json, "b");
  value = color;
}

}  // namespace orvane
