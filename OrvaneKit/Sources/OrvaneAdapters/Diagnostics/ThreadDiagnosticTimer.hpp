#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "OrvaneAdapters/Diagnostics/DiagnosticTimer.hpp"
#include "OrvanePosix/EventLoop.hpp"

namespace orvane {

// A DiagnosticTimer with one thread of its own: an event loop whose timers
// run the work. The thread is joined when the timer is destroyed.
class ThreadDiagnosticTimer final : public DiagnosticTimer {
 public:
  explicit ThreadDiagnosticTimer(std::string label = "orvane.diag-timer");
  ThreadDiagnosticTimer(const ThreadDiagnosticTimer&) = delete;
  ThreadDiagnosticTimer& operator=(const ThreadDiagnosticTimer&) = delete;

  void schedule(std::chrono::nanoseconds delay, std::function<void()> work) override;

 private:
  EventLoop loop_;
};

}  // namespace orvane
