#pragma once

#include <optional>

#include <cstdint>
#include "Shortcuts/IntentResult.hpp"
#include "Shortcuts/KeyboardEntity.hpp"
#include "Shortcuts/ProfileSlot.hpp"
#include "Shortcuts/ShortcutDependencyManager.hpp"

namespace orvane {

// "设置休眠时间": sets the sleep and deep-sleep timers of one profile.
struct SetSleepTimersIntent {
  // Each passed unchanged; an empty one is left as it is.
  std::optional<std::int64_t> sleepSeconds;
  std::optional<std::int64_t> deepSleepMinutes;
  // None: the profile active when the keyboard is written.
  std::optional<ProfileSlot> profile;
  std::optional<KeyboardEntity> keyboard;
  AutomationDependency automation;

  // "已更新配置 n：…"; IntentFailure or CancellationError on failure.
  IntentResult<> perform() const;
};

}  // namespace orvane
