/*
 * Activity lives in memory behind one mutex. record returns the new value taken under the same
 * lock, so the result includes the caller's own call.
 */
#include "OrvaneSimulation/InMemoryAutomationActivity.hpp"

namespace orvane {

AutomationActivity InMemoryAutomationActivity::load() {
  std::lock_guard lock(mutex_);
  return value_;
}

AutomationActivity InMemoryAutomationActivity::record(const AutomationCall& call) {
  std::lock_guard lock(mutex_);
  value_ = value_.recording(call);
  return value_;
}

}  // namespace orvane
