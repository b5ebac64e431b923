/*
 * Builds the diagnostics back end from its injected clock, configuration and options, and forwards
 * status, export, save and flush to the parts it built. The sink writes to the journal and both
 * logs, and the exporter reads the journal and logs back. Export and flush first route the sink's
 * open aggregates so that their summaries reach the journal before it is read or written.
 */
#include "OrvaneAdapters/Diagnostics/DiagnosticsRuntime.hpp"

#include "OrvaneAdapters/Diagnostics/JournaldSystemLog.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticExportError.hpp"

namespace orvane {

namespace {

// Gives the journal its own random run ID, which every record it numbers carries, and a
// writer-queue label derived from the log identifier. The timer is passed through as given, null
// included.
std::shared_ptr<DiagnosticJournal> makeJournal(const std::filesystem::path& directory,
                                               const DiagnosticPolicyConfiguration& configuration,
                                               const DiagnosticWallClock& wallClock,
                                               const DiagnosticsRuntime::Options& options) {
  DiagnosticJournal::Options journalOptions;
  journalOptions.timer = options.timer;
  journalOptions.queueLabel = std::string(kDiagnosticLogIdentifier) + ".diagnostic-writer";
  return std::make_shared<DiagnosticJournal>(directory, UUID::random(), configuration.journal,
                                             wallClock, journalOptions);
}

std::shared_ptr<ProcessLogRing> makeProcessLog(const DiagnosticsRuntime::Options& options,
                                               const DiagnosticWallClock& wallClock) {
  // An injected ring is shared as it is, so the caller, the sink and the exporter all see the same
  // lines.
  if (options.processLog) return options.processLog;
  return std::make_shared<ProcessLogRing>(ProcessLogRing::kDefaultCapacity, wallClock);
}

}  // namespace

// Uses default Options: every output and the timer come from the defaults below.
DiagnosticsRuntime::DiagnosticsRuntime(const std::filesystem::path& directory,
                                       DiagnosticEnvironment environment, DiagnosticMode mode,
                                       DiagnosticPolicyConfiguration configuration,
                                       DiagnosticWallClock wallClock)
    : DiagnosticsRuntime(directory, std::move(environment), mode, std::move(configuration),
                         std::move(wallClock), Options{}) {}

// Members are initialized in declaration order, and each step uses the earlier ones. The logger
// needs the journal, system log and process log; the exporter needs the logger's clock. Reordering
// the member declarations would hand these constructors null pointers. The logger gets no sink
// callback.
DiagnosticsRuntime::DiagnosticsRuntime(const std::filesystem::path& directory,
                                       DiagnosticEnvironment environment, DiagnosticMode mode,
                                       DiagnosticPolicyConfiguration configuration,
                                       DiagnosticWallClock wallClock, Options options)
    : journal(makeJournal(directory, configuration, wallClock, options)),
      processLog(makeProcessLog(options, wallClock)),
      systemLog(options.systemLog ? options.systemLog : std::make_shared<JournaldSystemLog>()),
      logger(std::make_shared<JournaldDiagnostics>(
          mode, DiagnosticClock::continuous(), wallClock, configuration, journal, nullptr,
          JournaldDiagnostics::Outputs{systemLog, processLog, options.tracer})),
      exporter(std::make_shared<DiagnosticExporter>(
          DiagnosticExportJournal::of(journal), directory / "Exports", std::move(environment),
          configuration, wallClock,
          DiagnosticExporter::Options{processLog, {systemLog, processLog}, {}, logger->clock()})) {}

DiagnosticStatus DiagnosticsRuntime::status() const {
  auto status = journal->status();
  auto current = logger->currentMode();  // after the journal's lock is released
  // Mode and expiry come from the policy held by the logger; the journal's status supplies the
  // counts.
  status.mode = current.mode;
  status.expiresAt = current.expires;
  return status;
}

DiagnosticExport DiagnosticsRuntime::export_(DiagnosticRange range, bool includeSystemLog,
                                             const std::stop_token& stop) {
  // Routed first so that the summaries of still-open aggregate buckets are part of what the
  // exporter reads.
  logger->flushAggregates();
  return exporter->export_(range, includeSystemLog, stop);
}

void DiagnosticsRuntime::save(const DiagnosticExport& bundle,
                              const std::filesystem::path& destination,
                              const std::stop_token& stop) {
  exporter->save(bundle, destination, stop);
}

void DiagnosticsRuntime::flush(const std::stop_token& stop) {
  // The summaries are routed before the journal flush, so they are written by it.
  logger->flushAggregates();
  try {
    journal->flush(stop);
  } catch (const DiagnosticExportError& error) {
    // A failed write keeps its records in the journal, which shows storage as
    // unavailable; only the time-out reaches the caller.
    if (error.value() != DiagnosticExportError::Case::storage) throw;
  }
}

}  // namespace orvane
