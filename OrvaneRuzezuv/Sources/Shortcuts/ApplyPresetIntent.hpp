#pragma once

#include <optional>

#include "Shortcuts/IntentResult.hpp"
#include "Shortcuts/KeyboardEntity.hpp"
#include "Shortcuts/PresetEntity.hpp"
#include "Shortcuts/ProfileSlot.hpp"
#include "Shortcuts/ShortcutDependencyManager.hpp"

namespace orvane {

// "载入灯光预设": loads a saved preset into one profile.
struct ApplyPresetIntent {
  // Its name, as the entity carries it, names the preset in the answer.
  PresetEntity preset;
  // None: the profile active when the keyboard is written.
  std::optional<ProfileSlot> profile;
  std::optional<KeyboardEntity> keyboard;
  AutomationDependency automation;

  // "已把预设「name」载入配置 n（…）"; IntentFailure or CancellationError on
  // failure.
  IntentResult<> perform() const;
};

}  // namespace orvane
