#pragma once

#include <optional>

#include "Shortcuts/IntentResult.hpp"
#include "Shortcuts/KeyboardEntity.hpp"
#include "Shortcuts/ProfileSlot.hpp"
#include "Shortcuts/ShortcutDependencyManager.hpp"

namespace orvane {

// "切换配置档": makes one of the three profiles active.
struct SwitchProfileIntent {
  ProfileSlot profile = ProfileSlot::first;
  std::optional<KeyboardEntity> keyboard;
  AutomationDependency automation;

  // "已切换到配置 n（…）"; IntentFailure or CancellationError on failure.
  IntentResult<> perform() const;
};

}  // namespace orvane
