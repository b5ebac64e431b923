#include "OrvaneCore/Support/UUID.hpp"

#include <uuid/uuid.h>

#include "OrvaneCore/Support/Hex.hpp"

namespace orvane {

namespace {
constexpr std::size_t kTextLength = 36;
constexpr bool isHyphenPosition(std::size_t index) {
  return index == 8 || index == 13 || index == 18 || index == 23;
}
}  // namespace

UUID UUID::random() {
  uuid_t raw;
  uuid_generate_random(raw);
  Bytes bytes;
  std::memcpy(bytes.data(), raw, bytes.size());
  return UUID(bytes);
}

std::optional<UUID> UUID::parse(std::string_view text) {
  if (text.size() != kTextLength) return std::nullopt;
  Bytes bytes{};
  std::size_t byteIndex = 0;
  std::size_t index = 0;
  while (index < kTextLength) {
    if (isHyphenPosition(index)) {
      if (text[index] != '-') return std::nullopt;
      ++index;
      continue;
    }
    // Hyphen positions are all even, so a digit pair never straddles one.
    auto high = hexDigitValue(text[index]);
    auto low = hexDigitValue(text[index + 1]);
    if (!high || !low) return std::nullopt;
    bytes[byteIndex++] = static_cast<std::uint8_t>((*high << 4) | *low);
    index += 2;
  }
  return UUID(bytes);
}

std::string UUID::description() const {
  std::string hex = hexString(bytes_, HexCase::upper);
  std::string text;
  text.reserve(kTextLength);
  text.append(hex, 0, 8).append(1, '-');
  text.append(hex, 8, 4).append(1, '-');
  text.append(hex, 12, 4).append(1, '-');
  text.append(hex, 16, 4).append(1, '-');
  text.append(hex, 20, 12);
  return text;
}

void to_json(Json& json, const UUID& value) { json = value.description(); }

void from_json(const Json& json, UUID& value) { value = json::Reader<UUID>::read(json, "$"); }

namespace json {
UUID Reader<UUID>::read(const Json& value, std::string_view path) {
  if (!value.is_string()) {
    detail::fail(path, "expected a UUID string, found " + detail::typeName(value));
  }
  auto uuid = UUID::parse(value.get_ref<const std::string&>());
  if (!uuid) detail::fail(path, "not a UUID of the form 8-4-4-4-12 hexadecimal digits");
  return *uuid;
}
}  // namespace json

}  // namespace orvane
