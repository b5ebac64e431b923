#include "OrvaneCore/Automation/SettingsRequest.hpp"

#include "OrvaneCore/Automation/AutomationError.hpp"
#include "OrvaneCore/Support/UnicodeText.hpp"

namespace orvane {

SettingsRequest::Color SettingsRequest::Color::parse(std::string_view text) {
  // Only blanks and tabs are trimmed: a line break makes the text invalid.
  const std::string trimmed = unicode::trimmed(text, unicode::CharacterSet::whitespaces);
  const std::string lower = unicode::lowercased(trimmed);
  if (lower == "random" || lower == "随机") return random();
  if (auto color = LEDColor::fromHex(trimmed)) return fixed(*color);
  throw AutomationError::invalidColor(std::string(text));
}

}  // namespace orvane
