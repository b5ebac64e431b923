/*
 * Turns bytes into hexadecimal text and back. hexString looks up each nibble's digit in a table
 * for the chosen case, and bytesFromHex reads the text two characters at a time through
 * hexDigitValue, refusing the whole text at the first bad pair.
 */
#include "OrvaneCore/Support/Hex.hpp"

namespace orvane {

std::string hexString(std::span<const std::uint8_t> bytes, HexCase letterCase) {
  const char* digits = letterCase == HexCase::upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    // The high nibble comes first: 0xA7 gives digits[10] then digits[7], "a7" in lower case.
    text += digits[byte >> 4];
    text += digits[byte & 0x0F];
  }
  return text;
}

std::optional<std::uint8_t> hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> bytesFromHex(std::string_view text) {
  // An odd length cannot be whole bytes, so "abc" is refused before any digit is read.
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    auto high = hexDigitValue(text[i]);
    auto low = hexDigitValue(text[i + 1]);
    if (!high || !low) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>((*high << 4) | *low));
  }
  return bytes;
}

}  // namespace orvane
