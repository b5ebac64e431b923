#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "Composition/AppVersion.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticsRuntime.hpp"
#include "OrvaneControl/SharedLocations.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticMode.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"

namespace orvane {

// Where the application's diagnostic journal lives and which mode recording
// starts in, from the environment:
// - outside simulation: "Diagnostics" in the application's data directory
//   (`base`), recording standard;
// - in simulation (ORVANE_SIMULATION set and not empty): ORVANE_DIAGNOSTIC_DIR,
//   else a new folder under the temporary directory at every launch, so that
//   a simulation never writes into the user's journal; recording off.
// ORVANE_DIAGNOSTIC_MODE, in either mode, replaces the starting mode when it
// is exactly "standard", "detailed", "profile" or "off".
struct DiagnosticsPlacement {
  std::filesystem::path directory;
  DiagnosticMode mode = DiagnosticMode::standard;
  bool simulated = false;

  static DiagnosticsPlacement of(const std::filesystem::path& base,
                                 const EnvironmentVariables& environment);

  friend bool operator==(const DiagnosticsPlacement&, const DiagnosticsPlacement&) = default;
};

// The application's diagnostics runtime at its placement, with the
// application's version in every export's manifest and the default policy,
// journal and export limits; when recording is on, the launch is its first
// event (status code 1 in simulation, else 0). Touches no file itself (the
// journal writes when it has something to write).
std::shared_ptr<DiagnosticsRuntime> makeDiagnosticsRuntime(
    const std::filesystem::path& base, const EnvironmentVariables& environment,
    const AppVersion& version, DiagnosticsRuntime::Options options = {});

// Asks the user where a diagnostic archive is to be saved: a dialog opened
// in `directory` when given. Blocks the calling thread (never the UI thread)
// until the user answers; none when the user chose nothing or `stop` was
// requested, which closes the dialog.
using ArchiveDestinationChooser = std::function<std::optional<std::filesystem::path>(
    const std::optional<std::filesystem::path>& directory, const std::stop_token& stop)>;

// The name the save dialog proposes: "ORVANE-诊断-", the UTC date of `now`
// as YYYY-MM-DD, ".orvanediag.zip".
std::string proposedArchiveName(std::chrono::system_clock::time_point now);

// Gives the features the runtime's diagnostics port and the diagnostics
// screen its live client over the runtime: status, the mode switch, exports
// with this process's own log, saves through `choose` (the dialog always
// asks; `saveDirectory` only decides where it opens) and discards. Without
// a chooser nothing is ever saved.
void installDiagnosticsClient(Dependencies& dependencies,
                              std::shared_ptr<DiagnosticsRuntime> runtime,
                              std::optional<std::filesystem::path> saveDirectory,
                              ArchiveDestinationChooser choose);

}  // namespace orvane
