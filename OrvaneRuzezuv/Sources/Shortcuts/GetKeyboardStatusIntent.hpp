#pragma once

#include <optional>

#include "Shortcuts/IntentResult.hpp"
#include "Shortcuts/KeyboardEntity.hpp"
#include "Shortcuts/KeyboardStatusEntity.hpp"
#include "Shortcuts/ShortcutDependencyManager.hpp"

namespace orvane {

// "获取键盘状态": reads a keyboard without changing it and answers with its
// status and the one-line status summary.
struct GetKeyboardStatusIntent {
  // None: the only connected keyboard (keyboard automation decides).
  std::optional<KeyboardEntity> keyboard;
  AutomationDependency automation;

  // IntentFailure or CancellationError on failure.
  IntentResult<KeyboardStatusEntity> perform() const;
};

}  // namespace orvane
