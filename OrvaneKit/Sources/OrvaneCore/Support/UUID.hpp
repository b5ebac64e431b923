#pragma once

// A 128-bit universally unique identifier. Its text is the canonical
// 36-character form of 32 hexadecimal digits in groups of 8-4-4-4-12 joined by
// "-", written in upper case (file names, JSON, journal records) and read in
// either case.

#include <array>
#include <compare>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

class UUID {
 public:
  using Bytes = std::array<std::uint8_t, 16>;

  // The nil UUID (all zero); a placeholder, never a generated identifier.
  constexpr UUID() = default;
  constexpr explicit UUID(const Bytes& bytes) : bytes_(bytes) {}

  // A new random (RFC 4122 version 4) identifier from the kernel's random
  // generator (fillRandomBytes). Cheap enough for every diagnostics span.
  static UUID random();

  // Exactly the canonical form: 36 characters, hyphens at 8, 13, 18 and 23,
  // hexadecimal digits of either case elsewhere. No braces, no "urn:uuid:"
  // prefix, no blanks, no hyphen-less form.
  static std::optional<UUID> parse(std::string_view text);

  // Upper-case canonical text, e.g. "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
  std::string description() const;

  constexpr const Bytes& bytes() const { return bytes_; }

  // Byte-wise order, which is also the order of the description texts.
  friend constexpr auto operator<=>(const UUID&, const UUID&) = default;

 private:
  Bytes bytes_{};
};

// JSON: the description text; reading accepts either case and throws
// JsonDecodingError for anything else.
void to_json(Json& json, const UUID& value);
void from_json(const Json& json, UUID& value);

namespace json {
template <>
struct Reader<UUID> {
  static UUID read(const Json& value, std::string_view path);
};
}  // namespace json

}  // namespace orvane

template <>
struct std::hash<orvane::UUID> {
  std::size_t operator()(const orvane::UUID& value) const noexcept {
    std::uint64_t high;
    std::uint64_t low;
    std::memcpy(&high, value.bytes().data(), sizeof high);
    std::memcpy(&low, value.bytes().data() + sizeof high, sizeof low);
    return std::hash<std::uint64_t>{}(high ^ (low * 0x9E3779B97F4A7C15ULL));
  }
};
