#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>

#include "OrvaneCore/Automation/KeyboardAutomation.hpp"
#include "OrvaneCore/Automation/SettingsRequest.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOrigin.hpp"
#include "Shortcuts/IntentFailure.hpp"
#include "Shortcuts/IntentResult.hpp"
#include "Shortcuts/KeyboardEntity.hpp"
#include "Shortcuts/ProfileSlot.hpp"
#include "Shortcuts/ShortcutDependencyManager.hpp"

// The steps every shortcut action takes around its one call of keyboard
// automation.
namespace orvane::ShortcutRun {

// The chosen keyboard's identifier; none when no keyboard was chosen or its
// identifier does not parse.
std::optional<KeyboardID> keyboardID(const std::optional<KeyboardEntity>& keyboard);

// The chosen profile's 0-based index; none for the active profile.
std::optional<std::int64_t> profileIndex(const std::optional<ProfileSlot>& profile);

// Runs `body` with the registered automation, the diagnostics origin bound
// to `automation` for exactly that call, under the error rule: the origin is
// unbound before an error leaves as IntentFailure or CancellationError.
template <class Body>
std::invoke_result_t<Body&, const KeyboardAutomation&> withAutomation(
    const AutomationDependency& dependency, Body&& body) {
  return applyingIntentErrorRule([&]() -> std::invoke_result_t<Body&, const KeyboardAutomation&> {
    TaskContext::OriginScope origin(DiagnosticOrigin::automation);
    const KeyboardAutomation automation = dependency.get();
    return body(automation);
  });
}

// Applies the request to the profile and answers with the automation's text
// of the change: what the six lighting and sleep actions share.
IntentResult<> applySettings(const AutomationDependency& dependency, const SettingsRequest& request,
                             const std::optional<ProfileSlot>& profile,
                             const std::optional<KeyboardEntity>& keyboard);

}  // namespace orvane::ShortcutRun
