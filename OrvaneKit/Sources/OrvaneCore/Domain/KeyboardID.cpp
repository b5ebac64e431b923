/*
 * Converts a keyboard identity to and from its hexadecimal text and a JSON object keyed vendorID,
 * productID and locationID; parse accepts only what description produces, ignoring letter case.
 */
#include "OrvaneCore/Domain/KeyboardID.hpp"

#include <cstdio>

#include "OrvaneCore/Support/IntegerText.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

std::optional<KeyboardID> KeyboardID::parse(std::string_view text) {
  auto at = text.find('@');
  // Exactly one "@" is allowed; a second one anywhere rejects the whole text, so the location part
  // never contains one.
  if (at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view ids = text.substr(0, at);
  auto colon = ids.find(':');
  // Likewise exactly one ":" is allowed in the part before "@", which separates vendor from
  // product.
  if (colon == std::string_view::npos || ids.find(':', colon + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  // Exactly as many hexadecimal digits as each field has.
  constexpr IntegerSyntax kID{.radix = 16, .minDigits = 4, .maxDigits = 4};
  constexpr IntegerSyntax kLocation{.radix = 16, .minDigits = 8, .maxDigits = 8};
  auto vendor = parseInteger<std::uint16_t>(ids.substr(0, colon), kID);
  auto product = parseInteger<std::uint16_t>(ids.substr(colon + 1), kID);
  // All three parts are checked before any is used: "046A:01E2@00141000" gives vendor 0x046A,
  // product 0x01E2 and location 0x00141000, while a five-digit product fails.
  auto location = parseInteger<std::uint32_t>(text.substr(at + 1), kLocation);
  if (!vendor || !product || !location) return std::nullopt;
  return KeyboardID{*vendor, *product, *location};
}

std::string KeyboardID::description() const {
  // The longest text is 4+1+4+1+8 = 18 characters plus the terminator, so 24 bytes never truncate.
  char text[24];
  std::snprintf(text, sizeof text, "%04X:%04X@%08X", static_cast<unsigned>(vendorID),
                static_cast<unsigned>(productID), static_cast<unsigned>(locationID));
  return text;
}

void to_json(Json& json, const KeyboardID& value) {
  json = Json{{"vendorID", value.vendorID},
              {"productID", value.productID},
              {"locationID", value.locationID}};
}

void from_json(const Json& json, KeyboardID& value) {
  value.vendorID = json::read<std::uint16_t>(json, "vendorID");
  value.productID = json::read<std::uint16_t>(json, "productID");
  value.locationID = json::read<std::uint32_t>(json, "locationID");
}

}  // namespace orvane
