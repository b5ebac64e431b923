#pragma once

#include <chrono>
#include <functional>

namespace orvane {

// Runs work once after a delay: the journal's delayed flushes. Work runs on
// the timer's own thread and must be short (the journal only posts to its
// writer queue there). Work not yet run when the timer is destroyed is
// discarded.
class DiagnosticTimer {
 public:
  virtual ~DiagnosticTimer() = default;
  virtual void schedule(std::chrono::nanoseconds delay, std::function<void()> work) = 0;
};

}  // namespace orvane
