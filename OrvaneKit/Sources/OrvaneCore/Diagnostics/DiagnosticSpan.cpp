#include "OrvaneCore/Diagnostics/DiagnosticSpan.hpp"

namespace orvane {

DiagnosticSpan::DiagnosticSpan(std::optional<TraceContext> context, EndFunction end)
    : context_(std::move(context)), end_(std::move(end)) {}

DiagnosticSpan::~DiagnosticSpan() { end(DiagnosticOutcome::abandoned); }

void DiagnosticSpan::end(DiagnosticOutcome outcome, const DiagnosticMetrics& metrics,
                         std::optional<DiagnosticFailure> failure) {
  if (!end_) return;
  // Exactly one caller wins the exchange, also when two threads end the span
  // at once; the end function runs after it, outside any lock.
  if (completed_.exchange(true, std::memory_order_acq_rel)) return;
  end_(outcome, failure, metrics);
}

void DiagnosticSpan::fail(const std::exception& error) {
  auto failure = diagnosticFailure(error);
  end(diagnosticOutcome(failure), {}, failure);
}

const std::shared_ptr<DiagnosticSpan>& DiagnosticSpan::inert() {
  // Deliberately leaked: the inert span outlives every port that hands it out,
  // including those used from static destructors.
  static const auto* span =
      new std::shared_ptr<DiagnosticSpan>(std::make_shared<DiagnosticSpan>(std::nullopt, nullptr));
  return *span;
}

}  // namespace orvane
