#pragma once

#include <optional>

#include "Shortcuts/IntentResult.hpp"
#include "Shortcuts/KeyboardEntity.hpp"
#include "Shortcuts/ProfileSlot.hpp"
#include "Shortcuts/ShortcutDependencyManager.hpp"

namespace orvane {

// "关闭背光": sets the brightness of one profile to 0.
struct TurnOffBacklightIntent {
  // None: the profile active when the keyboard is written.
  std::optional<ProfileSlot> profile;
  std::optional<KeyboardEntity> keyboard;
  AutomationDependency automation;

  // "已更新配置 n：…"; IntentFailure or CancellationError on failure.
  IntentResult<> perform() const;
};

}  // namespace orvane
