#include "OrvaneAdapters/Diagnostics/ThreadDiagnosticTimer.hpp"

#include <utility>

#include "OrvaneCore/Concurrency/Deadline.hpp"

namespace orvane {

ThreadDiagnosticTimer::ThreadDiagnosticTimer(std::string label) : loop_(std::move(label)) {}

void ThreadDiagnosticTimer::schedule(std::chrono::nanoseconds delay, std::function<void()> work) {
  // Due from now, not from when the loop takes the request.
  const Deadline due = Deadline::after(delay);
  loop_.post([this, due, work = std::move(work)]() mutable {
    loop_.addTimer(due.remaining(), std::move(work));
  });
}

}  // namespace orvane
