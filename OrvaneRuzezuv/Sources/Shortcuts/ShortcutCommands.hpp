#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Shortcuts/IntentResult.hpp"
#include "Shortcuts/KeyboardEntity.hpp"
#include "Shortcuts/KeyboardStatusEntity.hpp"
#include "Shortcuts/PresetEntity.hpp"
#include "Shortcuts/ShortcutDependencyManager.hpp"

namespace orvane {

// The shortcut actions and entity queries with every parameter given as
// text, as a D-Bus caller or a desktop action gives them: options by their
// exact raw values ("Single Key", "off", "3", "skyBlue"), keyboards by their
// identifier text, presets by their UUID, numbers in decimal. An empty text
// leaves an optional parameter empty. A text that names nothing throws
// ShortcutArgumentError before any action runs; the actions' own errors
// (IntentFailure, NeedsValueError, CancellationError) pass through.
//
// Blocking: every call may read keyboards or the preset store. A value; the
// automation is looked up on every call.
class ShortcutCommands {
 public:
  explicit ShortcutCommands(AutomationDependency automation) : automation_(std::move(automation)) {}

  IntentResult<KeyboardStatusEntity> getKeyboardStatus(std::string_view keyboard) const;
  IntentResult<std::int64_t> getBattery(std::string_view keyboard) const;

  // Each answers the action's dialog.
  std::string switchProfile(std::string_view profile, std::string_view keyboard) const;
  std::string setLightingEffect(std::string_view effect, std::string_view profile,
                                std::string_view keyboard) const;
  std::string setBrightness(std::string_view brightness, std::string_view profile,
                            std::string_view keyboard) const;
  std::string turnOffBacklight(std::string_view profile, std::string_view keyboard) const;
  std::string setLightingSpeed(std::string_view speed, std::string_view profile,
                               std::string_view keyboard) const;
  // `hex` is passed as given (blanks included); an empty one is left empty.
  std::string setLightingColor(std::string_view color, std::string_view hex,
                               std::string_view profile, std::string_view keyboard) const;
  std::string setSleepTimers(std::string_view sleepSeconds, std::string_view deepSleepMinutes,
                             std::string_view profile, std::string_view keyboard) const;
  std::string applyPreset(std::string_view preset, std::string_view profile,
                          std::string_view keyboard) const;

  // The connected keyboards; the automation's error passes through unchanged.
  std::vector<KeyboardEntity> keyboards() const;
  // The entity of each identifier that yields one; never throws.
  std::vector<KeyboardEntity> keyboards(const std::vector<std::string>& identifiers) const;
  std::vector<PresetEntity> presets() const;
  // ShortcutArgumentError for a text that is no UUID.
  std::vector<PresetEntity> presets(const std::vector<std::string>& identifiers) const;
  std::vector<PresetEntity> searchPresets(std::string_view text) const;

  // Runs the app shortcut of that name, which must be one whose action needs
  // no value (ShortcutArgumentError otherwise), and answers its dialog.
  std::string runAppShortcut(std::string_view name) const;

 private:
  // None for an empty text; the keyboard the identifier names, connected or
  // not; ShortcutArgumentError when the text is no keyboard identifier.
  std::optional<KeyboardEntity> keyboardEntity(std::string_view text) const;

  AutomationDependency automation_;
};

}  // namespace orvane
