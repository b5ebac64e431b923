#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "OrvaneAdapters/Diagnostics/DiagnosticAggregates.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticJournal.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticPolicy.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticPolicyConfiguration.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticWallClock.hpp"
#include "OrvaneAdapters/Diagnostics/ProcessLogRing.hpp"
#include "OrvaneAdapters/Diagnostics/SystemLog.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticClock.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticEvent.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticMode.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticSpan.hpp"
#include "OrvaneCore/Diagnostics/Diagnostics.hpp"
#include "OrvaneCore/Support/UUID.hpp"

namespace orvane {

// The sink behind the application's diagnostics port (the unified-log sink of
// the design, on Linux writing to journald). For every span, point event,
// mode change and closed latency aggregate it decides with the policy whether
// the event is recorded individually and feeds the per-operation aggregates
// with the durations of the high-volume and unrecorded operations. A recorded
// event goes, in this order, to the journal (which numbers it), as one record
// log line to the system log and the process's own log ring, and to the sink
// callback. A recorded span's duration is also a signpost interval when a
// tracer is attached and enabled.
//
// Create it with std::make_shared: spans keep the sink alive until they end.
// Every operation may be called from any thread and never throws; no lock is
// held while a line is written or the callback runs.
class JournaldDiagnostics final : public std::enable_shared_from_this<JournaldDiagnostics> {
 public:
  using Sink = std::function<void(const DiagnosticEvent&)>;

  // Where recorded events are written. Each may be absent.
  struct Outputs {
    std::shared_ptr<SystemLog> systemLog;        // journald, or stderr without one
    std::shared_ptr<ProcessLogRing> processLog;  // what an export reads back
    std::shared_ptr<SignpostTracer> tracer;      // signposts are off without one
  };

  JournaldDiagnostics(DiagnosticMode mode, DiagnosticClock clock, DiagnosticWallClock wallClock,
                      const DiagnosticPolicyConfiguration& configuration,
                      std::shared_ptr<DiagnosticJournal> journal, Sink sink, Outputs outputs);

  // True unless the policy's current mode is off.
  bool isEnabled();
  DiagnosticPolicy::CurrentMode currentMode();

  // Switches the policy and records the switch (also a switch to off).
  void setMode(DiagnosticMode mode);

  // The port's begin: a span of the caller's work, recorded and signposted
  // when the policy admits it, else only aggregated when it ends.
  std::shared_ptr<DiagnosticSpan> begin(DiagnosticOperation operation,
                                        const std::optional<TraceContext>& context,
                                        DiagnosticOrigin origin, const DiagnosticMetrics& metrics);

  // The port's emit: one summary-phase record of a count, sample or summary.
  void emit(DiagnosticOperation operation, const std::optional<TraceContext>& context,
            DiagnosticOrigin origin, std::optional<DiagnosticOutcome> outcome,
            const DiagnosticMetrics& metrics);

  // Routes the summary of every open aggregate bucket.
  void flushAggregates();

  // Records one event: journal, system log, process log, sink callback.
  void route(const DiagnosticEvent& event);

  // The diagnostics port bound to this sink.
  Diagnostics port();

  static std::string_view category(DiagnosticOperation operation);
  static std::string_view signpostName(DiagnosticOperation operation);

  DiagnosticPolicy& policy() { return policy_; }
  DiagnosticAggregates& aggregates() { return aggregates_; }
  const UUID& runID() const { return runID_; }
  const DiagnosticClock& clock() const { return clock_; }

 private:
  void endAdmitted(DiagnosticOperation operation, const TraceContext& context, std::uint64_t start,
                   std::optional<std::uint64_t> interval, DiagnosticOutcome outcome,
                   std::optional<DiagnosticFailure> failure, const DiagnosticMetrics& metrics);
  void endUnadmitted(DiagnosticOperation operation, const std::optional<TraceContext>& context,
                     DiagnosticOrigin origin, std::uint64_t start, DiagnosticOutcome outcome,
                     std::optional<DiagnosticFailure> failure);
  void aggregate(const DiagnosticAggregates::Key& key, std::uint64_t durationNs,
                 std::uint64_t dropped, std::optional<std::uint64_t> peak,
                 const std::optional<TraceContext>& context, std::uint64_t now);

  const DiagnosticClock clock_;
  const DiagnosticWallClock wallClock_;
  const Sink sink_;
  const std::shared_ptr<DiagnosticJournal> journal_;
  const Outputs outputs_;
  const std::uint64_t detailSampleDivisor_;
  DiagnosticPolicy policy_;
  DiagnosticAggregates aggregates_;
  std::mutex sequenceMutex_;
  std::uint64_t sequence_ = 0;
  const UUID runID_;
};

}  // namespace orvane
