/*
 * Formats a usage pair as hexadecimal text and maps it to and from a JSON object with "page" and
 * "usage" keys.
 */
#include "OrvaneCore/Domain/HIDUsage.hpp"

#include <cstdio>

#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

std::string HIDUsage::description() const {
  char text[16];
  // %02X is only a minimum width, so usage 0x223 prints three digits; the longest text still fits
  // in 16 bytes.
  std::snprintf(text, sizeof text, "0x%04X/0x%02X", static_cast<unsigned>(page),
                static_cast<unsigned>(usage));
  return text;
}

void to_json(Json& json, const HIDUsage& value) {
  json = Json{{"page", value.page}, {"usage", value.usage}};
}

void from_json(const Json& json, HIDUsage& value) {
  value.page = json::read<std::uint16_t>(json, "page");
  value.usage = json::read<std::uint16_t>(json, "usage");
}

}  // namespace orvane
