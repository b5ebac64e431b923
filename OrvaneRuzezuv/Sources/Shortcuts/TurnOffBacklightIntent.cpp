/*
 * Sends a settings request with only brightness set, to 0, through the shared settings path.
 */
#include "Shortcuts/TurnOffBacklightIntent.hpp"

#include "Shortcuts/ShortcutRun.hpp"

namespace orvane {

IntentResult<> TurnOffBacklightIntent::perform() const {
  SettingsRequest request;
  request.brightness = 0;
  return ShortcutRun::applySettings(automation, request, profile, keyboard);
}

}  // namespace orvane
