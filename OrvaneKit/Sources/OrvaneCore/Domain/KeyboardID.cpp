#include "OrvaneCore/Domain/KeyboardID.hpp"

#include <cstdio>

#include "OrvaneCore/Support/Hex.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

namespace {

std::optional<std::uint32_t> hexField(std::string_view text, std::size_t digits) {
  if (text.size() != digits) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    auto digit = hexDigitValue(c);
    if (!digit) return std::nullopt;
    value = (value << 4) | *digit;
  }
  return value;
}

}  // namespace

std::optional<KeyboardID> KeyboardID::parse(std::string_view text) {
  auto at = text.find('@');
  if (at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view ids = text.substr(0, at);
  auto colon = ids.find(':');
  if (colon == std::string_view::npos || ids.find(':', colon + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  auto vendor = hexField(ids.substr(0, colon), 4);
  auto product = hexField(ids.substr(colon + 1), 4);
  auto location = hexField(text.substr(at + 1), 8);
  if (!vendor || !product || !location) return std::nullopt;
  return KeyboardID{static_cast<std::uint16_t>(*vendor), static_cast<std::uint16_t>(*product),
                    *location};
}

std::string KeyboardID::description() const {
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
