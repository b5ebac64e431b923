#pragma once

#include <optional>

#include "Shortcuts/BrightnessLevel.hpp"
#include "Shortcuts/IntentResult.hpp"
#include "Shortcuts/KeyboardEntity.hpp"
#include "Shortcuts/ProfileSlot.hpp"
#include "Shortcuts/ShortcutDependencyManager.hpp"

namespace orvane {

// "设置背光亮度": sets the backlight brightness of one profile.
struct SetBrightnessIntent {
  BrightnessLevel brightness = BrightnessLevel::off;
  // None: the profile active when the keyboard is written.
  std::optional<ProfileSlot> profile;
  std::optional<KeyboardEntity> keyboard;
  AutomationDependency automation;

  // "已更新配置 n：…"; IntentFailure or CancellationError on failure.
  IntentResult<> perform() const;
};

}  // namespace orvane
