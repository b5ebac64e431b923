#pragma once

#include "OrvaneCore/Automation/AutomationEntry.hpp"

namespace orvane {

// The on/off switches of the automation entry points, shared by the
// application and the tool. Thread-safe; never fails.
class AutomationPreferencesPort {
 public:
  virtual ~AutomationPreferencesPort() = default;

  // An entry never set, or whose switch cannot be read, is enabled.
  virtual bool isEnabled(AutomationEntry entry) = 0;
  // Later isEnabled reads through the same store return `enabled`.
  virtual void setEnabled(AutomationEntry entry, bool enabled) = 0;
};

}  // namespace orvane
