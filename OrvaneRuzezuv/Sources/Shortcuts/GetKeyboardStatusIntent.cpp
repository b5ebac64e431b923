/*
 * Reads a keyboard's status through keyboard automation. It answers with the status as an entity
 * and with its one-line summary, both built from the same report, so the value and the dialog
 * always agree.
 */
#include "Shortcuts/GetKeyboardStatusIntent.hpp"

#include "OrvanePresentation/AutomationText.hpp"
#include "Shortcuts/ShortcutRun.hpp"

namespace orvane {

IntentResult<KeyboardStatusEntity> GetKeyboardStatusIntent::perform() const {
  const auto report =
      ShortcutRun::withAutomation(automation, [&](const KeyboardAutomation& automation) {
        return automation.status(ShortcutRun::keyboardID(keyboard));
      });
  return {KeyboardStatusEntity(report), AutomationText::statusSummary(report)};
}

}  // namespace orvane
