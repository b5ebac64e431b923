/*
 * Implements the diagnostics sink. begin and emit ask the policy whether an operation is recorded,
 * build DiagnosticEvents and pass them to route. route numbers each event through the journal, or
 * through its own counter when there is none, then writes the formatted line to the logs and hands
 * the event to the callback. Span ends arrive at endAdmitted or endUnadmitted through closures
 * stored in each DiagnosticSpan; these closures hold a shared pointer to the sink. Durations of
 * sampled and unadmitted operations feed the aggregates, and a bucket closed by a new sample or
 * drained by flushAggregates is routed as a summary event.
 */
#include "OrvaneAdapters/Diagnostics/JournaldDiagnostics.hpp"

#include <string>

#include "OrvaneAdapters/Diagnostics/DiagnosticLogLine.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticRecord.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"

namespace orvane {

JournaldDiagnostics::JournaldDiagnostics(DiagnosticMode mode, DiagnosticClock clock,
                                         DiagnosticWallClock wallClock,
                                         const DiagnosticPolicyConfiguration& configuration,
                                         std::shared_ptr<DiagnosticJournal> journal, Sink sink,
                                         Outputs outputs)
    : clock_(clock),
      wallClock_(wallClock),
      sink_(std::move(sink)),
      journal_(std::move(journal)),
      outputs_(std::move(outputs)),
      detailSampleDivisor_(
          configuration.detailSampleDivisor == 0 ? 1 : configuration.detailSampleDivisor),
      policy_(mode, configuration, clock, wallClock),
      runID_(UUID::random()) {}

std::string_view JournaldDiagnostics::category(DiagnosticOperation operation) {
  return diagnosticLogCategory(operation);
}

std::string_view JournaldDiagnostics::signpostName(DiagnosticOperation operation) {
  return diagnosticSignpostName(operation);
}

bool JournaldDiagnostics::isEnabled() { return policy_.currentMode().mode != DiagnosticMode::off; }

DiagnosticPolicy::CurrentMode JournaldDiagnostics::currentMode() { return policy_.currentMode(); }

// route does not consult the policy, so the change event is recorded whatever the new mode is,
// including off.
void JournaldDiagnostics::setMode(DiagnosticMode mode) {
  policy_.setMode(mode);
  DiagnosticEvent event;
  event.operation = DiagnosticOperation::modeChange;
  event.phase = DiagnosticPhase::changed;
  // A new trace root whose origin is the current task's origin, or background when the task has
  // none.
  event.context = TraceContext::make(
      std::nullopt, TaskContext::current().origin.value_or(DiagnosticOrigin::background));
  // The mode's numeric value travels in the status code.
  event.metrics.statusCode = static_cast<std::int64_t>(mode);
  event.elapsedNs = clock_.now();
  route(event);
}

// Every event passed here is recorded; whether to record was already decided by the callers.
void JournaldDiagnostics::route(const DiagnosticEvent& event) {
  std::string recordID;
  if (journal_) {
    recordID = journal_->record(event).recordID();
  } else {
    std::uint64_t sequence;
    {
      std::lock_guard lock(sequenceMutex_);
      // The counter starts at 0 and is incremented before use, so the first record of a run is
      // numbered 1.
      sequence = ++sequence_;
    }
    recordID = DiagnosticRecord(runID_, sequence, wallClock_(), event).recordID();
  }
  // The line is formatted once, and only when at least one log will take it.
  if (outputs_.systemLog || outputs_.processLog) {
    const auto line = formatDiagnosticLogLine(recordID, event);
    const auto level = diagnosticLogLevel(event);
    const auto category = diagnosticLogCategory(event.operation);
    if (outputs_.systemLog) outputs_.systemLog->write(category, level, line);
    if (outputs_.processLog) outputs_.processLog->write(category, level, line);
  }
  if (sink_) sink_(event);
}

void JournaldDiagnostics::aggregate(const DiagnosticAggregates::Key& key, std::uint64_t durationNs,
                                    std::uint64_t dropped, std::optional<std::uint64_t> peak,
                                    const std::optional<TraceContext>& context, std::uint64_t now) {
  // The aggregates' lock is released before the summary is routed.
  if (auto closed = aggregates_.record(key, durationNs, dropped, peak, context, now)) {
    // Called with the same now the sample carried, so the summary's time stamp matches the sample
    // that closed the bucket.
    route(DiagnosticAggregates::summaryEvent(closed->key, closed->bucket, now));
  }
}

std::shared_ptr<DiagnosticSpan> JournaldDiagnostics::begin(
    DiagnosticOperation operation, const std::optional<TraceContext>& context,
    DiagnosticOrigin origin, const DiagnosticMetrics& metrics) {
  std::optional<UUID> trace;
  if (context) trace = context->traceID;
  auto self = shared_from_this();
  // An unadmitted span gets the caller's context unchanged, records no begin event and opens no
  // signpost; its end only aggregates, and records something only for an admitted failure.
  if (!policy_.admits(operation, trace)) {
    const auto start = clock_.now();
    return std::make_shared<DiagnosticSpan>(
        context, [self, operation, context, origin, start](DiagnosticOutcome outcome,
                                                           std::optional<DiagnosticFailure> failure,
                                                           const DiagnosticMetrics&) {
          self->endUnadmitted(operation, context, origin, start, outcome, failure);
        });
  }

  // Only admitted spans get a child context, so the trace and span IDs in the signpost message
  // match the recorded events.
  const auto child = TraceContext::make(context, origin);
  const auto start = clock_.now();
  std::optional<std::uint64_t> interval;
  if (outputs_.tracer && outputs_.tracer->isEnabled()) {
    const std::string message =
        "trace=" + child.traceID.description() + " span=" + child.spanID.description();
    interval = outputs_.tracer->beginInterval(signpostName(operation), message);
  }
  DiagnosticEvent event;
  event.operation = operation;
  event.phase = DiagnosticPhase::began;
  event.context = child;
  event.metrics = metrics;
  // The begin event's time is the same clock reading that the duration is later measured from.
  event.elapsedNs = start;
  route(event);
  return std::make_shared<DiagnosticSpan>(
      child, [self, operation, child, start, interval](DiagnosticOutcome outcome,
                                                       std::optional<DiagnosticFailure> failure,
                                                       const DiagnosticMetrics& endMetrics) {
        self->endAdmitted(operation, child, start, interval, outcome, failure, endMetrics);
      });
}

void JournaldDiagnostics::endAdmitted(DiagnosticOperation operation, const TraceContext& context,
                                      std::uint64_t start, std::optional<std::uint64_t> interval,
                                      DiagnosticOutcome outcome,
                                      std::optional<DiagnosticFailure> failure,
                                      const DiagnosticMetrics& metrics) {
  // The tracer is checked again because an interval exists only if a tracer was present and
  // enabled at begin.
  if (interval && outputs_.tracer) {
    outputs_.tracer->endInterval(*interval, signpostName(operation),
                                 "outcome=" + std::string(toString(outcome)));
  }
  const auto now = clock_.now();
  // A clock reading below the start yields a duration of 0 instead of wrapping; for example, start
  // 500 and now 400 give 0.
  const auto duration = now >= start ? now - start : 0;
  DiagnosticEvent event;
  event.operation = operation;
  event.phase = DiagnosticPhase::finished;
  event.context = context;
  event.outcome = outcome;
  event.failure = failure;
  event.metrics = metrics;
  event.metrics.durationNs = duration;
  // A sampled operation is both recorded here with the configured divisor and counted in the
  // aggregates. Every other operation is recorded with a divisor of 1 and is not aggregated.
  if (DiagnosticPolicy::isSampled(operation)) {
    event.metrics.sampleDivisor = detailSampleDivisor_;
    aggregate({operation, context.origin, outcome}, duration, 0, std::nullopt, context, now);
  } else {
    event.metrics.sampleDivisor = 1;
  }
  event.elapsedNs = now;
  route(event);
}

void JournaldDiagnostics::endUnadmitted(DiagnosticOperation operation,
                                        const std::optional<TraceContext>& context,
                                        DiagnosticOrigin origin, std::uint64_t start,
                                        DiagnosticOutcome outcome,
                                        std::optional<DiagnosticFailure> failure) {
  const auto now = clock_.now();
  const auto duration = now >= start ? now - start : 0;
  // The key uses the context's own origin when there is a context, else the origin passed to
  // begin.
  aggregate({operation, context ? context->origin : origin, outcome}, duration, 0, std::nullopt,
            context, now);
  // Failures of unadmitted spans are recorded as summary events only when the policy admits
  // failures of this operation; successes leave only the aggregate.
  if (failure && policy_.admitsFailure(operation)) {
    DiagnosticEvent event;
    event.operation = operation;
    event.phase = DiagnosticPhase::summary;
    // The summary event's context is a child of the caller's context.
    event.context = TraceContext::make(context, origin);
    event.outcome = outcome;
    event.failure = failure;
    event.metrics.durationNs = duration;
    event.elapsedNs = now;
    route(event);
  }
}

void JournaldDiagnostics::emit(DiagnosticOperation operation,
                               const std::optional<TraceContext>& context, DiagnosticOrigin origin,
                               std::optional<DiagnosticOutcome> outcome,
                               const DiagnosticMetrics& metrics) {
  // Sampled operations are always aggregated, and missing duration or dropped counts are added as
  // 0. They then become records only when the policy admits them. Operations that are not sampled
  // are always recorded.
  if (DiagnosticPolicy::isSampled(operation)) {
    aggregate({operation, context ? context->origin : origin, outcome},
              metrics.durationNs.value_or(0), metrics.dropped.value_or(0), metrics.peak, context,
              clock_.now());
    std::optional<UUID> trace;
    if (context) trace = context->traceID;
    if (!policy_.admits(operation, trace)) return;
  }
  DiagnosticEvent event;
  event.operation = operation;
  event.phase = DiagnosticPhase::summary;
  // Without a caller context, the event starts a new trace with the given origin.
  event.context = context ? *context : TraceContext::make(std::nullopt, origin);
  event.outcome = outcome;
  event.metrics = metrics;
  event.elapsedNs = clock_.now();
  route(event);
}

void JournaldDiagnostics::flushAggregates() {
  // Each drained bucket becomes one summary event; all are routed after drain returns.
  for (const auto& event : aggregates_.drain(clock_.now())) route(event);
}

// Every closure holds the sink alive through a shared pointer; the clock is copied into its
// closure by value.
Diagnostics JournaldDiagnostics::port() {
  auto self = shared_from_this();
  return Diagnostics(
      [self] { return self->isEnabled(); }, [clock = clock_] { return clock.now(); },
      [self](DiagnosticOperation operation, const std::optional<TraceContext>& context,
             DiagnosticOrigin origin, const DiagnosticMetrics& metrics) {
        return self->begin(operation, context, origin, metrics);
      },
      [self](DiagnosticOperation operation, const std::optional<TraceContext>& context,
             DiagnosticOrigin origin, std::optional<DiagnosticOutcome> outcome,
             const DiagnosticMetrics& metrics) {
        self->emit(operation, context, origin, outcome, metrics);
      });
}

}  // namespace orvane
