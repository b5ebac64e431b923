/*
 * Builds the application's diagnostics runtime and hands it to the features.
 * DiagnosticsPlacement::of decides the directory and starting mode from the environment.
 * makeDiagnosticsRuntime builds the runtime at that placement and, when recording is on, records
 * the launch. installDiagnosticsClient wraps the runtime in closures that each hold a copy of its
 * shared pointer, so the runtime outlives every client member. A save asks the chooser first and
 * only then writes, with one stop token covering both steps.
 */
#include "Composition/DiagnosticsComposition.hpp"

#include <utility>

#include "Composition/CompositionPaths.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticMetrics.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOperation.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOrigin.hpp"
#include "OrvaneCore/Support/IsoDate.hpp"
#include "OrvaneCore/Support/UUID.hpp"

namespace orvane {

DiagnosticsPlacement DiagnosticsPlacement::of(const std::filesystem::path& base,
                                              const EnvironmentVariables& environment) {
  DiagnosticsPlacement placement;
  // Simulation depends only on whether the variable is found, not on its value.
  placement.simulated = SharedLocations::variable(environment, "ORVANE_SIMULATION").has_value();
  if (!placement.simulated) {
    placement.directory = base / "Diagnostics";
    placement.mode = DiagnosticMode::standard;
  } else {
    auto configured = environmentPath(environment, "ORVANE_DIAGNOSTIC_DIR");
    placement.directory = configured
                              ? *configured
                              : temporaryDirectory(environment) /
                                    ("OrvaneRuzezuv-Diagnostics-" + UUID::random().description());
    placement.mode = DiagnosticMode::off;
  }
  if (auto text = SharedLocations::variable(environment, "ORVANE_DIAGNOSTIC_MODE")) {
    // A value parseDiagnosticMode rejects keeps the branch's mode. For example, simulation with
    // "detailed" records detailed into the temporary folder, while "verbose" leaves it off.
    if (auto mode = parseDiagnosticMode(*text)) placement.mode = *mode;
  }
  return placement;
}

std::shared_ptr<DiagnosticsRuntime> makeDiagnosticsRuntime(const std::filesystem::path& base,
                                                           const EnvironmentVariables& environment,
                                                           const AppVersion& version,
                                                           DiagnosticsRuntime::Options options) {
  const auto placement = DiagnosticsPlacement::of(base, environment);
  auto runtime = std::make_shared<DiagnosticsRuntime>(
      placement.directory,
      DiagnosticEnvironment::current(version.shortVersion.empty() ? "1.0" : version.shortVersion,
                                     version.build.empty() ? "1" : version.build,
                                     placement.simulated),
      placement.mode, DiagnosticPolicyConfiguration{}, systemDiagnosticWallClock(),
      std::move(options));
  // The enabled check runs on the constructed runtime's handle, so the launch event follows
  // whatever mode the placement finally chose.
  const Diagnostics diagnostics = runtime->diagnostics();
  if (diagnostics.isEnabled()) {
    DiagnosticMetrics metrics;
    metrics.statusCode = placement.simulated ? 1 : 0;
    // The launch event carries the calling task's trace context, which ties it to the startup that
    // created the runtime.
    diagnostics.emit(DiagnosticOperation::launch, TaskContext::current().traceContext,
                     DiagnosticOrigin::app, std::nullopt, metrics);
  }
  return runtime;
}

// For a time on 2026-01-02, this gives the prefix followed by "2026-01-02.orvanediag.zip".
std::string proposedArchiveName(std::chrono::system_clock::time_point now) {
  // "2026-01-02T03:04:05Z" begins with the date.
  return "ORVANE-诊断-" + formatIsoDate(now).substr(0, 10) + ".orvanediag.zip";
}

void installDiagnosticsClient(Dependencies& dependencies,
                              std::shared_ptr<DiagnosticsRuntime> runtime,
                              std::optional<std::filesystem::path> saveDirectory,
                              ArchiveDestinationChooser choose) {
  dependencies.diagnostics = runtime->diagnostics();
  dependencies.diagnosticsClient = DiagnosticsClient{
      .status = [runtime] { return runtime->status(); },
      .setMode = [runtime](DiagnosticMode mode) { runtime->logger->setMode(mode); },
      .exportBundle = [runtime](DiagnosticRange range) { return runtime->export_(range, true); },
      .save = [runtime, saveDirectory = std::move(saveDirectory), choose = std::move(choose)](
                  const DiagnosticExport& bundle) -> std::optional<std::filesystem::path> {
        if (!choose) return std::nullopt;
        // The stop token is read once on the calling thread and passed to both the chooser and the
        // save, so a single cancellation covers the dialog and the write.
        const std::stop_token stop = TaskContext::current().stopToken;
        auto destination = choose(saveDirectory, stop);
        if (!destination) return std::nullopt;
        // Chosen, but the screen gave up meanwhile: nothing is written.
        if (stop.stop_requested()) throw CancellationError();
        runtime->save(bundle, *destination, stop);
        // The chosen path is returned so that the caller knows where the archive went.
        return destination;
      },
      .discard = [runtime](const DiagnosticExport& bundle) { runtime->exporter->discard(bundle); },
  };
}

}  // namespace orvane
