/*
 * Generates, parses and prints the 16-byte identifiers. random() copies bytes from libuuid's
 * random generator. parse() reads the hyphenated 36-character text back into bytes. uuidString()
 * writes the upper-case form that parse() accepts, so printing and parsing round-trip. to_json and
 * from_json code the value as that text.
 */
#include "OrvaneCore/Diagnostics/DiagnosticUUID.hpp"

#include <uuid/uuid.h>

namespace orvane {

namespace {

// Text offsets 8, 13, 18 and 23 hold hyphens, which splits the 32 hex digits into groups of
// 8-4-4-4-12.
constexpr bool isHyphenPosition(std::size_t index) {
  return index == 8 || index == 13 || index == 18 || index == 23;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

DiagnosticUUID DiagnosticUUID::random() {
  uuid_t raw;
  uuid_generate_random(raw);
  DiagnosticUUID result;
  for (std::size_t i = 0; i < result.bytes.size(); ++i) result.bytes[i] = raw[i];
  return result;
}

std::optional<DiagnosticUUID> DiagnosticUUID::parse(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  DiagnosticUUID result;
  std::size_t byte = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (isHyphenPosition(i)) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    int high = hexDigit(text[i]);
    // The low digit is read only when it exists and is not at a hyphen offset; otherwise -1
    // rejects the text. No pair of digits ever straddles a hyphen.
    int low = i + 1 < text.size() && !isHyphenPosition(i + 1) ? hexDigit(text[i + 1]) : -1;
    if (high < 0 || low < 0) return std::nullopt;
    // For "A7", high 10 and low 7 give 0xA7. A 36-character text with four hyphens gives 4+2+2+2+6
    // = 16 pairs, so `byte` stays inside the array.
    result.bytes[byte++] = static_cast<std::uint8_t>(high << 4 | low);
    i += 2;
  }
  return result;
}

std::string DiagnosticUUID::uuidString() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A hyphen before bytes 4, 6, 8 and 10 puts hyphens at the same text offsets that parse()
    // checks.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

void to_json(Json& json, const DiagnosticUUID& value) { json = value.uuidString(); }

void from_json(const Json& json, DiagnosticUUID& value) {
  auto text = json::as<std::string>(json, "$");
  auto parsed = DiagnosticUUID::parse(text);
  // A JSON string that is not a valid identifier raises JsonDecodingError quoting the text.
  if (!parsed) throw JsonDecodingError("invalid identifier \"" + text + "\"");
  value = *parsed;
}

}  // namespace orvane
