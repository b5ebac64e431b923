/*
 * Sends a settings request with only the effect set, resolved against the keyboard's model.
 */
#include "Shortcuts/SetLightingEffectIntent.hpp"

#include "Shortcuts/ShortcutRun.hpp"

namespace orvane {

IntentResult<> SetLightingEffectIntent::perform() const {
  SettingsRequest request;
  request.effect = orvane::effect(effect);
  return ShortcutRun::applySettings(automation, request, profile, keyboard);
}

}  // namespace orvane
