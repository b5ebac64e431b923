#pragma once

#include <map>
#include <mutex>

#include "OrvaneCore/Automation/AutomationPreferencesPort.hpp"

namespace orvane {

// The automation entry switches in process memory: nothing is stored or
// shared; an entry never set is enabled. Thread-safe.
class InMemoryAutomationPreferences final : public AutomationPreferencesPort {
 public:
  InMemoryAutomationPreferences() = default;

  bool isEnabled(AutomationEntry entry) override;
  void setEnabled(AutomationEntry entry, bool enabled) override;

 private:
  std::mutex mutex_;
  std::map<AutomationEntry, bool> values_;
};

}  // namespace orvane
