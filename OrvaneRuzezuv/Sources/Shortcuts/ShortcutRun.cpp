/*
 * Converts the optional keyboard and profile choices into automation arguments, and runs a
 * settings request through withAutomation. The automation's result and the request together become
 * the answer text.
 */
#include "Shortcuts/ShortcutRun.hpp"

#include "OrvanePresentation/AutomationText.hpp"

namespace orvane::ShortcutRun {

std::optional<KeyboardID> keyboardID(const std::optional<KeyboardEntity>& keyboard) {
  if (!keyboard) return std::nullopt;
  return keyboard->keyboardID();
}

std::optional<std::int64_t> profileIndex(const std::optional<ProfileSlot>& profile) {
  if (!profile) return std::nullopt;
  return index(*profile);
}

IntentResult<> applySettings(const AutomationDependency& dependency, const SettingsRequest& request,
                             const std::optional<ProfileSlot>& profile,
                             const std::optional<KeyboardEntity>& keyboard) {
  const auto result = withAutomation(dependency, [&](const KeyboardAutomation& automation) {
    // The conversions run inside the body, and so within the automation origin scope and under the
    // error rule.
    return automation.applySettings(request, profileIndex(profile), keyboardID(keyboard));
  });
  return {AutomationText::settingsApplied(result, request)};
}

}  // namespace orvane::ShortcutRun
