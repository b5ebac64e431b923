/*
 * Builds the diagnostics port. The default constructor wires plain functions that are never
 * enabled. The sink constructor wires lambdas that turn begins, span ends and emissions into
 * DiagnosticEvents handed to the sink. begin, emit and stamp check isEnabled before calling the
 * stored functions. A SinkPort held by shared pointer lets each span's end closure keep the clock
 * and the sink alive after the port copy that made it is gone.
 */
#include "OrvaneCore/Diagnostics/Diagnostics.hpp"

namespace orvane {

namespace {

bool neverEnabled() { return false; }
std::uint64_t zeroClock() { return 0; }
// Ignores every argument and returns the inert span, so a disabled begin needs no context and no
// clock.
std::shared_ptr<DiagnosticSpan> inertBegin(DiagnosticOperation, const std::optional<TraceContext>&,
                                           DiagnosticOrigin, const DiagnosticMetrics&) {
  return DiagnosticSpan::inert();
}
void discardEmit(DiagnosticOperation, const std::optional<TraceContext>&, DiagnosticOrigin,
                 std::optional<DiagnosticOutcome>, const DiagnosticMetrics&) {}

// What the spans of a sink port keep: shared so that a span costs one
// reference rather than copies of both functions.
struct SinkPort {
  Diagnostics::Now now;
  Diagnostics::Sink sink;
};

}  // namespace

// Plain function pointers fit std::function's local storage: the disabled
// port allocates nothing.
Diagnostics::Diagnostics()
    : isEnabled(&neverEnabled), now(&zeroClock), beginImpl(&inertBegin), emitImpl(&discardEmit) {}

Diagnostics::Diagnostics(IsEnabled isEnabled, Now now, BeginImpl beginImpl, EmitImpl emitImpl)
    : isEnabled(std::move(isEnabled)),
      now(std::move(now)),
      beginImpl(std::move(beginImpl)),
      emitImpl(std::move(emitImpl)) {}

Diagnostics::Diagnostics(Now now, Sink sink) {
  // `now` is copied into the SinkPort before it is moved into this->now below; moving it first
  // would leave the port's clock empty.
  auto port = std::make_shared<const SinkPort>(SinkPort{now, std::move(sink)});
  isEnabled = [] { return true; };
  this->now = std::move(now);
  beginImpl = [port](DiagnosticOperation operation, const std::optional<TraceContext>& parent,
                     DiagnosticOrigin origin, const DiagnosticMetrics& metrics) {
    // A child of `parent` when there is one, else a new root with `origin`.
    auto context = TraceContext::make(parent, origin);
    // The began event and the duration share this single reading, so durationNs counts from the
    // began event's timestamp.
    std::uint64_t started = port->now();
    port->sink(DiagnosticEvent{operation, DiagnosticPhase::began, context, std::nullopt,
                               std::nullopt, metrics, started});
    // The end closure captures `started`, the operation and the context by value, so ending the
    // span needs only the shared SinkPort.
    return std::make_shared<DiagnosticSpan>(
        context, [port, started, operation, context](DiagnosticOutcome outcome,
                                                     std::optional<DiagnosticFailure> failure,
                                                     const DiagnosticMetrics& metrics) {
          std::uint64_t ended = port->now();
          DiagnosticMetrics finished = metrics;
          // A clock that went backwards gives 0, never a wrapped huge value.
          finished.durationNs = ended >= started ? ended - started : 0;
          port->sink(DiagnosticEvent{operation, DiagnosticPhase::finished, context, outcome,
                                     failure, finished, ended});
        });
  };
  emitImpl = [port](DiagnosticOperation operation, const std::optional<TraceContext>& context,
                    DiagnosticOrigin origin, std::optional<DiagnosticOutcome> outcome,
                    const DiagnosticMetrics& metrics) {
    // A summary event is timestamped at emission. Without a context it begins a fresh trace rooted
    // at `origin`.
    port->sink(DiagnosticEvent{operation, DiagnosticPhase::summary,
                               context ? *context : TraceContext::make(std::nullopt, origin),
                               outcome, std::nullopt, metrics, port->now()});
  };
}

Diagnostics Diagnostics::disabled() { return Diagnostics(); }

std::shared_ptr<DiagnosticSpan> Diagnostics::begin(DiagnosticOperation operation,
                                                   const std::optional<TraceContext>& context,
                                                   DiagnosticOrigin origin,
                                                   const DiagnosticMetrics& metrics) const {
  if (!isEnabled()) return DiagnosticSpan::inert();
  auto span = beginImpl(operation, context, origin, metrics);
  // A custom BeginImpl may return null. Substituting the inert span lets callers always
  // dereference the result.
  return span ? span : DiagnosticSpan::inert();
}

void Diagnostics::emit(DiagnosticOperation operation, const std::optional<TraceContext>& context,
                       DiagnosticOrigin origin, std::optional<DiagnosticOutcome> outcome,
                       const DiagnosticMetrics& metrics) const {
  if (isEnabled()) emitImpl(operation, context, origin, outcome, metrics);
}

std::optional<DiagnosticStamp> Diagnostics::stamp(
    const std::optional<TraceContext>& context) const {
  if (!isEnabled()) return std::nullopt;
  return DiagnosticStamp{now(), context};
}

std::uint64_t Diagnostics::elapsed(const DiagnosticStamp& since) const {
  std::uint64_t reading = now();
  // elapsed does not check isEnabled. A reading of 1200 after a stamp at 1500 gives 0 rather than
  // a wrapped value.
  return reading >= since.timestampNs ? reading - since.timestampNs : 0;
}

}  // namespace orvane
