#pragma once

#include <mutex>

#include "OrvaneCore/Automation/AutomationActivityStore.hpp"

namespace orvane {

// The automation activity in process memory: starts empty, is never stored
// or shared. Each record is one step under the lock, so that concurrent
// recorders never lose a count. Thread-safe.
class InMemoryAutomationActivity final : public AutomationActivityStore {
 public:
  InMemoryAutomationActivity() = default;

  AutomationActivity load() override;
  AutomationActivity record(const AutomationCall& call) override;

 private:
  std::mutex mutex_;
  AutomationActivity value_;
};

}  // namespace orvane
