/*
 * Turns the colour choice into a request colour and sends it. requestedColor() runs before any
 * keyboard is touched, so a missing or bad custom colour fails first.
 */
#include "Shortcuts/SetLightingColorIntent.hpp"

#include "OrvaneCore/Automation/AutomationError.hpp"
#include "OrvaneCore/Support/UnicodeText.hpp"
#include "OrvanePresentation/UserFacingError.hpp"
#include "Shortcuts/IntentFailure.hpp"
#include "Shortcuts/NeedsValueError.hpp"
#include "Shortcuts/ShortcutRun.hpp"

namespace orvane {

SettingsRequest::Color SetLightingColorIntent::requestedColor() const {
  // Random is checked first because value() gives none for it, which would otherwise lead into the
  // custom path.
  if (color == LightingColorOption::random) return SettingsRequest::Color::random();
  if (const auto digits = value(color)) {
    // value() would throw std::bad_optional_access if a kFixed entry failed to parse.
    return SettingsRequest::Color::fixed(LEDColor::fromHex(*digits).value());
  }
  // A missing hex counts as empty text, which leads to the request for a value.
  const std::string typed = hex.value_or(std::string());
  // Blanks and tabs only: a line break inside the field is part of a wrong
  // colour, not padding.
  const std::string trimmed = unicode::trimmed(typed, unicode::CharacterSet::whitespaces);
  if (trimmed.empty()) throw NeedsValueError("hex", "请输入颜色，例如 #FF7200");
  const auto parsed = LEDColor::fromHex(trimmed);
  // The message quotes the untrimmed text exactly as typed.
  if (!parsed) throw IntentFailure(message(AutomationError::invalidColor(typed)));
  return SettingsRequest::Color::fixed(*parsed);
}

IntentResult<> SetLightingColorIntent::perform() const {
  SettingsRequest request;
  request.color = requestedColor();
  return ShortcutRun::applySettings(automation, request, profile, keyboard);
}

}  // namespace orvane
