#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "OrvaneAdapters/Diagnostics/DiagnosticTimer.hpp"

namespace orvane {

// A DiagnosticTimer with one thread of its own, which sleeps on the steady
// clock until the earliest piece of work is due. The thread is joined when
// the timer is destroyed.
class ThreadDiagnosticTimer final : public DiagnosticTimer {
 public:
  explicit ThreadDiagnosticTimer(std::string label = "orvane.diag-timer");
  ~ThreadDiagnosticTimer() override;
  ThreadDiagnosticTimer(const ThreadDiagnosticTimer&) = delete;
  ThreadDiagnosticTimer& operator=(const ThreadDiagnosticTimer&) = delete;

  void schedule(std::chrono::nanoseconds delay, std::function<void()> work) override;

 private:
  using Clock = std::chrono::steady_clock;

  void loop(std::stop_token stop);

  const std::string label_;
  std::mutex mutex_;
  std::condition_variable_any condition_;
  std::multimap<Clock::time_point, std::function<void()>> due_;
  // Last, so that it starts after everything it uses exists.
  std::jthread thread_;
};

}  // namespace orvane
