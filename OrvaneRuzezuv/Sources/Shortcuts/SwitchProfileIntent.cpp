/*
 * Activates the chosen profile, always given and never optional, by its index on the chosen
 * keyboard, and turns the automation's result into the answer text.
 */
#include "Shortcuts/SwitchProfileIntent.hpp"

#include "OrvanePresentation/AutomationText.hpp"
#include "Shortcuts/ShortcutRun.hpp"

namespace orvane {

IntentResult<> SwitchProfileIntent::perform() const {
  const auto result =
      ShortcutRun::withAutomation(automation, [&](const KeyboardAutomation& automation) {
        return automation.activateProfile(index(profile), ShortcutRun::keyboardID(keyboard));
      });
  return {AutomationText::profileSwitched(result)};
}

}  // namespace orvane
