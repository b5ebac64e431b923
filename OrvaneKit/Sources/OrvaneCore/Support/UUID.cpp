#include "OrvaneCore/Support/UUID.hpp"

#include "OrvaneCore/Support/Hex.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneCore/Support/RandomBytes.hpp"

namespace orvane {

namespace {
constexpr std::size_t kTextLength = 36;
constexpr bool isHyphenPosition(std::size_t index) {
  return index == 8 || index == 13 || index == 18 || index == 23;
}
}  // namespace

UUID UUID::random() {
  Bytes bytes;
  fillRandomBytes(bytes);
  // Version 4 (random) in the high nibble of byte 6, the RFC 4122 variant in
  // the two high bits of byte 8.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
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
  // Written straight into its 36 characters: every diagnostics record and
  // log line spells out several identifiers.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(kTextLength, '-');
  std::size_t index = 0;
  for (std::uint8_t byte : bytes_) {
    if (isHyphenPosition(index)) ++index;
    text[index++] = kDigits[byte >> 4];
    text[index++] = kDigits[byte & 0x0F];
  }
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
