/*
 * Sends a settings request with only speed set, for the chosen profile and keyboard.
 */
#include "Shortcuts/SetLightingSpeedIntent.hpp"

#include "Shortcuts/ShortcutRun.hpp"

namespace orvane {

IntentResult<> SetLightingSpeedIntent::perform() const {
  SettingsRequest request;
  request.speed = value(speed);
  return ShortcutRun::applySettings(automation, request, profile, keyboard);
}

}  // namespace orvane
