/*
 * Loads the preset through the automation dependency, using the preset's id and the chosen profile
 * and keyboard. The result becomes the answer text, named by the preset.
 */
#include "Shortcuts/ApplyPresetIntent.hpp"

#include "OrvanePresentation/AutomationText.hpp"
#include "Shortcuts/ShortcutRun.hpp"

namespace orvane {

IntentResult<> ApplyPresetIntent::perform() const {
  const auto result =
      ShortcutRun::withAutomation(automation, [&](const KeyboardAutomation& automation) {
        return automation.applyPreset(preset.id, ShortcutRun::profileIndex(profile),
                                      ShortcutRun::keyboardID(keyboard));
      });
  return {AutomationText::presetApplied(preset.name, result)};
}

}  // namespace orvane
