#pragma once

// Bytes as hexadecimal text and back: two digits per byte, no separators.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

enum class HexCase { lower, upper };

// Two digits per byte, in order, joined without separator ("%02x" or "%02X").
std::string hexString(std::span<const std::uint8_t> bytes, HexCase letterCase = HexCase::lower);

// The value of one hexadecimal digit 0-9, a-f or A-F; anything else is absent.
std::optional<std::uint8_t> hexDigitValue(char c);

// Strict inverse of hexString(): an even number of hexadecimal digits of
// either case and nothing else (no prefix, no blanks). The empty text gives no
// bytes.
std::optional<std::vector<std::uint8_t>> bytesFromHex(std::string_view text);

}  // namespace orvane
