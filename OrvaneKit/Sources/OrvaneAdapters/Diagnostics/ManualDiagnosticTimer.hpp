#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "OrvaneAdapters/Diagnostics/DiagnosticTimer.hpp"

namespace orvane {

// A DiagnosticTimer whose time moves only when told: tests schedule through
// it and run what is due with advance(), on the calling thread.
class ManualDiagnosticTimer final : public DiagnosticTimer {
 public:
  void schedule(std::chrono::nanoseconds delay, std::function<void()> work) override;

  // Moves the timer's time forward and runs, in order of their due times,
  // the work that is due by then (also work scheduled by that work).
  void advance(std::chrono::nanoseconds by);

  // Work scheduled and not yet run.
  std::size_t pendingCount() const;
  // How long from the timer's present until the earliest work is due.
  std::optional<std::chrono::nanoseconds> nextDelay() const;

 private:
  mutable std::mutex mutex_;
  std::chrono::nanoseconds now_{0};
  std::multimap<std::chrono::nanoseconds, std::function<void()>> due_;
};

}  // namespace orvane
