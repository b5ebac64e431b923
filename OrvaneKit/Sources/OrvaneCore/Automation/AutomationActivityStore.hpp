#pragma once

#include "OrvaneCore/Automation/AutomationActivity.hpp"
#include "OrvaneCore/Automation/AutomationCall.hpp"

namespace orvane {

// The recorded activity of the automation entry points. Thread-safe.
class AutomationActivityStore {
 public:
  virtual ~AutomationActivityStore() = default;

  // The stored activity; the empty activity when nothing is stored or what is
  // stored cannot be read. Never fails.
  virtual AutomationActivity load() = 0;

  // Counts the call in the stored activity (AutomationActivity::recording),
  // stores the result and returns it, as one step with respect to every other
  // recorder of the same store, also in the other program. May fail.
  virtual AutomationActivity record(const AutomationCall& call) = 0;
};

}  // namespace orvane
