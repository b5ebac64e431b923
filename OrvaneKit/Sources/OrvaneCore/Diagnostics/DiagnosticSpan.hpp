#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "OrvaneCore/Diagnostics/DiagnosticFailure.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticMetrics.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOutcome.hpp"
#include "OrvaneCore/Diagnostics/TraceContext.hpp"

namespace orvane {

// One traced operation, shared by reference (std::shared_ptr) and safe to
// share between threads. Its end function runs at most once over the span's
// whole life, whichever of end(), fail() or the release of the last reference
// comes first; a span released without being ended ends as `abandoned`.
class DiagnosticSpan final {
 public:
  // Called with the outcome, the failure and the metrics. It runs outside
  // any lock of the span, so it may take its own locks or begin spans; it
  // must not throw, since it may run from the destructor.
  using EndFunction = std::function<void(DiagnosticOutcome, std::optional<DiagnosticFailure>,
                                         const DiagnosticMetrics&)>;

  DiagnosticSpan(std::optional<TraceContext> context, EndFunction end);
  ~DiagnosticSpan();

  DiagnosticSpan(const DiagnosticSpan&) = delete;
  DiagnosticSpan& operator=(const DiagnosticSpan&) = delete;

  // The span's own trace context, to pass on (none for the inert span).
  const std::optional<TraceContext>& context() const noexcept { return context_; }

  // Ends the span once; later calls do nothing. Note the argument order.
  void end(DiagnosticOutcome outcome, const DiagnosticMetrics& metrics = {},
           std::optional<DiagnosticFailure> failure = std::nullopt);

  // Ends the span once with the failure classified from `error` and the
  // outcome that failure implies.
  void fail(const std::exception& error);

  bool isCompleted() const noexcept { return completed_.load(std::memory_order_acquire); }

  // The one span for the whole process that has no context and no end
  // function: ending or failing it does nothing. Never released.
  static const std::shared_ptr<DiagnosticSpan>& inert();

 private:
  const std::optional<TraceContext> context_;
  const EndFunction end_;
  std::atomic<bool> completed_{false};
};

}  // namespace orvane
