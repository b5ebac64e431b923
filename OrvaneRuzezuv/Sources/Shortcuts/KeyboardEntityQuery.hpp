#pragma once

#include <string>
#include <vector>

#include "Shortcuts/KeyboardEntity.hpp"
#include "Shortcuts/ShortcutDependencyManager.hpp"

namespace orvane {

// Lists and finds the keyboards that a keyboard parameter offers. Holds no
// service: each call reads the registered keyboard automation.
class KeyboardEntityQuery {
 public:
  explicit KeyboardEntityQuery(AutomationDependency automation)
      : automation_(std::move(automation)) {}

  // One entity per identifier that yields one (KeyboardEntity::forIdentifier),
  // in the order given, duplicates kept. Never throws: when the keyboards
  // cannot be listed (cancellation included) none counts as connected, so a
  // well-formed identifier still comes back, as not connected.
  std::vector<KeyboardEntity> entities(const std::vector<std::string>& identifiers) const;

  // The connected keyboards, in discovery order. The automation's error
  // passes through unchanged.
  std::vector<KeyboardEntity> suggestedEntities() const;

 private:
  AutomationDependency automation_;
};

}  // namespace orvane
