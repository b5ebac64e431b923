/*
 * Reports on a key-event stream through one capture span begun at construction. Stamps, decode
 * timings and yield counts are emitted as standalone events under that span's context. finish or
 * fail ends the span.
 */
#include "OrvaneCore/Diagnostics/KeyCaptureDiagnostics.hpp"

#include "OrvaneCore/Concurrency/TaskContext.hpp"

namespace orvane {

KeyCaptureDiagnostics::KeyCaptureDiagnostics(Diagnostics port) : diagnostics(std::move(port)) {
  auto origin = currentDiagnosticOriginOrBackground();
  std::optional<TraceContext> captureContext;
  // The capture context, with a fresh device session, is made only when enabled. Otherwise begin
  // receives no parent and gives the inert span anyway.
  if (diagnostics.isEnabled()) {
    captureContext = TraceContext::make(TraceContext::current(), origin, UUID::random());
  }
  // The capture context is the span's parent, so that the span and every
  // event of this stream carry the stream's own device session.
  capture = diagnostics.begin(DiagnosticOperation::keyCapture, captureContext, origin);
}

std::optional<DiagnosticStamp> KeyCaptureDiagnostics::stamp() const {
  return diagnostics.stamp(capture->context());
}

void KeyCaptureDiagnostics::recordDecode(const std::optional<DiagnosticStamp>& stamp) const {
  if (!stamp || !diagnostics.isEnabled()) return;
  // Measured from the capture stamp to now: a stamp at 2000 ns and a reading of 2600 ns give 600.
  DiagnosticMetrics metrics{.durationNs = diagnostics.elapsed(*stamp)};
  // emitImpl is called directly because isEnabled was checked just above. The event carries the
  // capture span's context, so it joins that span's trace instead of starting a new one.
  diagnostics.emitImpl(DiagnosticOperation::keyDecode, capture->context(),
                       currentDiagnosticOriginOrBackground(), std::nullopt, metrics);
}

void KeyCaptureDiagnostics::recordYield(YieldResult result) const {
  if (!diagnostics.isEnabled()) return;
  // Every yield adds 1 to count, and only a dropped one also adds 1 to dropped. For example, 10
  // yields with 2 drops sum to count 10 and dropped 2.
  DiagnosticMetrics metrics{.count = 1, .dropped = result == YieldResult::dropped ? 1u : 0u};
  diagnostics.emitImpl(DiagnosticOperation::keyStream, capture->context(),
                       currentDiagnosticOriginOrBackground(), std::nullopt, metrics);
}

void KeyCaptureDiagnostics::finish(DiagnosticOutcome outcome) const { capture->end(outcome); }

void KeyCaptureDiagnostics::fail(const std::exception& error) const { capture->fail(error); }

}  // namespace orvane
