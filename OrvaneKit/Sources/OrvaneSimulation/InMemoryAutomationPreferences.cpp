/*
 * Entry switches live in a map behind one mutex. An entry absent from the map reads as enabled,
 * and setEnabled inserts or overwrites it.
 */
#include "OrvaneSimulation/InMemoryAutomationPreferences.hpp"

namespace orvane {

bool InMemoryAutomationPreferences::isEnabled(AutomationEntry entry) {
  std::lock_guard lock(mutex_);
  const auto found = values_.find(entry);
  return found == values_.end() || found->second;
}

void InMemoryAutomationPreferences::setEnabled(AutomationEntry entry, bool enabled) {
  std::lock_guard lock(mutex_);
  values_[entry] = enabled;
}

}  // namespace orvane
