#pragma once

#include <cstdint>
#include <optional>

#include "Shortcuts/IntentResult.hpp"
#include "Shortcuts/KeyboardEntity.hpp"
#include "Shortcuts/ShortcutDependencyManager.hpp"

namespace orvane {

// "获取键盘电量": answers with the battery percentage and the battery line.
struct GetBatteryIntent {
  // None: the only connected keyboard (keyboard automation decides).
  std::optional<KeyboardEntity> keyboard;
  AutomationDependency automation;

  // IntentFailure or CancellationError on failure.
  IntentResult<std::int64_t> perform() const;
};

}  // namespace orvane
