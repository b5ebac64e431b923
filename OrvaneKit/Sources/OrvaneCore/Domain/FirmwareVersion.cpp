#include "OrvaneCore/Domain/FirmwareVersion.hpp"

#include <array>
#include <cstdio>

namespace orvane {

namespace {

// Tab and the Unicode space separators (category Zs), in UTF-8: the "blanks
// and tabs" that surround a version code in the maker's catalog. Line breaks
// are deliberately not among them.
constexpr std::array<std::string_view, 18> kBlanks{"\t",           " ",
                                                   "\xC2\xA0",     "\xE1\x9A\x80",
                                                   "\xE2\x80\x80", "\xE2\x80\x81",
                                                   "\xE2\x80\x82", "\xE2\x80\x83",
                                                   "\xE2\x80\x84", "\xE2\x80\x85",
                                                   "\xE2\x80\x86", "\xE2\x80\x87",
                                                   "\xE2\x80\x88", "\xE2\x80\x89",
                                                   "\xE2\x80\x8A", "\xE2\x80\xAF",
                                                   "\xE2\x81\x9F", "\xE3\x80\x80"};

std::string_view trimBlanks(std::string_view text) {
  bool trimmed = true;
  while (trimmed && !text.empty()) {
    trimmed = false;
    for (std::string_view blank : kBlanks) {
      if (text.starts_with(blank)) {
        text.remove_prefix(blank.size());
        trimmed = true;
      }
      if (text.ends_with(blank)) {
        text.remove_suffix(blank.size());
        trimmed = true;
      }
    }
  }
  return text;
}

std::optional<std::uint32_t> hexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
  return std::nullopt;
}

}  // namespace

std::optional<FirmwareVersion> FirmwareVersion::fromHexCode(std::string_view text) {
  text = trimBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    auto digit = hexDigit(c);
    if (!digit) return std::nullopt;
    value = (value << 4) | *digit;
    if (value > 0xFFFF) return std::nullopt;  // checked per digit: never overflows
  }
  if (negative && value != 0) return std::nullopt;
  return FirmwareVersion{static_cast<std::uint16_t>(value)};
}

std::string FirmwareVersion::description() const {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(code));
  return std::string{digits[0], '.', digits[1], '.', digits[2], '.', digits[3]};
}

}  // namespace orvane
