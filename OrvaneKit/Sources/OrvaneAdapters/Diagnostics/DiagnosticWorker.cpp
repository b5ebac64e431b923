/*
 * Turns a timeout in seconds into a deadline: NaN, zero or negative is already due, infinite never
 * passes.
 */
#include "OrvaneAdapters/Diagnostics/DiagnosticWorker.hpp"

#include <cmath>

namespace orvane {

Deadline DiagnosticWorker::deadlineAfter(double timeout) {
  if (std::isnan(timeout) || timeout <= 0) return Deadline::at(Deadline::Clock::now());
  if (std::isinf(timeout)) return Deadline::never();
  return Deadline::after(std::chrono::duration<double>(timeout));
}

}  // namespace orvane
