#pragma once

#include <optional>

#include "Shortcuts/IntentResult.hpp"
#include "Shortcuts/KeyboardEntity.hpp"
#include "Shortcuts/ProfileSlot.hpp"
#include "Shortcuts/ShortcutDependencyManager.hpp"
#include "Shortcuts/SpeedLevel.hpp"

namespace orvane {

// "设置灯效速度": sets the effect speed of one profile.
struct SetLightingSpeedIntent {
  SpeedLevel speed = SpeedLevel::slowest;
  // None: the profile active when the keyboard is written.
  std::optional<ProfileSlot> profile;
  std::optional<KeyboardEntity> keyboard;
  AutomationDependency automation;

  // "已更新配置 n：…"; IntentFailure or CancellationError on failure.
  IntentResult<> perform() const;
};

}  // namespace orvane
