#include "OrvaneCore/Domain/FirmwareVersion.hpp"

#include <cstdio>

#include "OrvaneCore/Support/Hex.hpp"
#include "OrvaneCore/Support/UnicodeText.hpp"

namespace orvane {

std::optional<FirmwareVersion> FirmwareVersion::fromHexCode(std::string_view text) {
  // The maker's catalog may pad the code with blanks and tabs; line breaks are
  // not padding.
  std::string trimmed = text::trimmed(text, text::CharacterSet::whitespaces);
  text = trimmed;
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    auto digit = hexDigitValue(c);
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
