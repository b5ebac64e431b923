/*
 * Sends a settings request with only brightness set, for the chosen profile and keyboard.
 */
#include "Shortcuts/SetBrightnessIntent.hpp"

#include "Shortcuts/ShortcutRun.hpp"

namespace orvane {

IntentResult<> SetBrightnessIntent::perform() const {
  SettingsRequest request;
  request.brightness = value(brightness);
  return ShortcutRun::applySettings(automation, request, profile, keyboard);
}

}  // namespace orvane
