#pragma once

#include <filesystem>
#include <memory>
#include <stop_token>

#include "OrvaneAdapters/Diagnostics/DiagnosticEnvironment.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticExporter.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticJournal.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticPolicyConfiguration.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticWallClock.hpp"
#include "OrvaneAdapters/Diagnostics/JournaldDiagnostics.hpp"
#include "OrvaneAdapters/Diagnostics/ProcessLogRing.hpp"
#include "OrvaneAdapters/Diagnostics/SystemLog.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticExport.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticMode.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticRange.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticStatus.hpp"
#include "OrvaneCore/Diagnostics/Diagnostics.hpp"

namespace orvane {

// The application's diagnostics back end in one object, created first by the
// composition and kept for the life of the process. It wires the journal,
// the sink (with its policy and aggregates) and the exporter, and offers the
// diagnostics port, the status, exports, saves and the final flush.
// Construction touches no file.
class DiagnosticsRuntime {
 public:
  struct Options {
    // Where record log lines go besides the process's own log; none gives a
    // journald outlet (stderr without a journal).
    std::shared_ptr<SystemLog> systemLog;
    // Signposts; off without a tracer.
    std::shared_ptr<SignpostTracer> tracer;
    // The process's own log; none gives a ring of the default capacity.
    std::shared_ptr<ProcessLogRing> processLog;
    // The journal's delayed flushes; none gives it a timer thread.
    std::shared_ptr<DiagnosticTimer> timer;
  };

  DiagnosticsRuntime(const std::filesystem::path& directory, DiagnosticEnvironment environment,
                     DiagnosticMode mode, DiagnosticPolicyConfiguration configuration,
                     DiagnosticWallClock wallClock, Options options);
  DiagnosticsRuntime(const std::filesystem::path& directory, DiagnosticEnvironment environment,
                     DiagnosticMode mode, DiagnosticPolicyConfiguration configuration,
                     DiagnosticWallClock wallClock);

  const std::shared_ptr<DiagnosticJournal> journal;
  const std::shared_ptr<ProcessLogRing> processLog;
  const std::shared_ptr<SystemLog> systemLog;
  const std::shared_ptr<JournaldDiagnostics> logger;
  const std::shared_ptr<DiagnosticExporter> exporter;

  // A port bound to the sink; every port shares it.
  Diagnostics diagnostics() const { return logger->port(); }

  // The journal's counts with the policy's mode and expiry.
  DiagnosticStatus status() const;

  // Routes the open aggregates, then exports.
  DiagnosticExport export_(DiagnosticRange range, bool includeSystemLog,
                           const std::stop_token& stop = TaskContext::current().stopToken);

  void save(const DiagnosticExport& bundle, const std::filesystem::path& destination,
            const std::stop_token& stop = TaskContext::current().stopToken);

  // Routes the open aggregates and writes what the journal holds, within 2.0
  // seconds: throws DiagnosticExportError::timedOut() or CancellationError;
  // a write that fails leaves the records in the journal and is no error here.
  void flush(const std::stop_token& stop = TaskContext::current().stopToken);
};

}  // namespace orvane
