#include "OrvaneCore/Domain/FirmwareVersion.hpp"

#include <cstdio>

#include "OrvaneCore/Support/IntegerText.hpp"
#include "OrvaneCore/Support/UnicodeText.hpp"

namespace orvane {

std::optional<FirmwareVersion> FirmwareVersion::fromHexCode(std::string_view text) {
  // The maker's catalog may pad the code with blanks and tabs; line breaks are
  // not padding.
  const std::string trimmed = unicode::trimmed(text, unicode::CharacterSet::whitespaces);
  const auto code =
      parseInteger<std::uint16_t>(trimmed, {.radix = 16, .sign = IntegerSign::plusOrMinus});
  if (!code) return std::nullopt;
  return FirmwareVersion{*code};
}

std::string FirmwareVersion::description() const {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(code));
  return std::string{digits[0], '.', digits[1], '.', digits[2], '.', digits[3]};
}

}  // namespace orvane
