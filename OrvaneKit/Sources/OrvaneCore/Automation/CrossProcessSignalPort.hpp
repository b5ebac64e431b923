#pragma once

#include "OrvaneCore/Automation/CrossProcessSignal.hpp"
#include "OrvaneCore/Concurrency/AsyncStream.hpp"

namespace orvane {

// Announces changes to other processes and observes theirs. Every member may
// be called from any thread, also concurrently.
class CrossProcessSignalPort {
 public:
  // An element carries no data: it means the signal was posted at least once
  // since the previous element, so the consumer re-reads what changed.
  struct Element {
    friend bool operator==(const Element&, const Element&) = default;
  };

  virtual ~CrossProcessSignalPort() = default;

  // Announces the signal to every other process observing it. Returns at
  // once, never fails; callers post after the change is complete.
  virtual void post(CrossProcessSignal signal) = 0;

  // Returns at once with a stream of the signal as other processes post it;
  // the process's own posts are never delivered to it. The stream never
  // fails; destroying it releases what the implementation registered for it.
  virtual AsyncStream<Element> observe(CrossProcessSignal signal) = 0;
};

}  // namespace orvane
