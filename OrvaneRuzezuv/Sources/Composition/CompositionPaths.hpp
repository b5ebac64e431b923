#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "OrvaneControl/SharedLocations.hpp"

namespace orvane {

// The path a variable of the environment names, made absolute against this
// process's current directory; none when the variable is unset or empty (an
// empty path would name the current directory).
std::optional<std::filesystem::path> environmentPath(const EnvironmentVariables& environment,
                                                     std::string_view name);

// The temporary directory of `environment`: TMPDIR when it is an absolute
// path, else "/tmp".
std::filesystem::path temporaryDirectory(const EnvironmentVariables& environment);

// Where the application keeps what it alone owns, beside the locations it
// shares with the tool (SharedLocations): the custom-firmware lab's files,
// the definitions installed with the programs, the official package cache
// and, in simulation, where diagnostic archives are saved. Only names are
// computed: nothing is created and no path is tested.
//
// Simulation is what the shared locations say (ORVANE_SIMULATION set and not
// empty). A simulation keeps away from the user's own files: its
// custom-firmware directory is ORVANE_CUSTOM_FIRMWARE_DIR or a new one under
// the temporary directory at every launch, it reads no definitions folder
// and downloads nothing. Outside simulation ORVANE_CUSTOM_FIRMWARE_DIR and
// ORVANE_DIAGNOSTIC_SAVE_DIR have no effect.
struct CompositionPaths {
  // "OrvaneRuzezuv" in the user's data directory (UserDirectories::data).
  std::filesystem::path base;
  // Saved variants, the flash history and (outside simulation) the user's
  // definitions.
  std::filesystem::path customFirmware;
  // Outside simulation: the definitions installed with the programs, then
  // the user's own folder; none in simulation.
  std::optional<std::filesystem::path> bundledDefinitions;
  std::optional<std::filesystem::path> userDefinitions;
  // Outside simulation: where downloaded official packages are kept.
  std::optional<std::filesystem::path> firmwareCache;
  // In simulation: the folder the save dialog of diagnostic archives opens
  // in (ORVANE_DIAGNOSTIC_SAVE_DIR).
  std::optional<std::filesystem::path> diagnosticSaveDirectory;

  std::filesystem::path variants() const { return customFirmware / "Variants"; }
  std::filesystem::path flashHistory() const { return customFirmware / "flash-history.json"; }

  // `executableDirectory` is the directory of the running application,
  // beside which a build tree keeps its definitions.
  static CompositionPaths of(const SharedLocations& locations,
                             const EnvironmentVariables& environment,
                             const std::filesystem::path& executableDirectory);

  friend bool operator==(const CompositionPaths&, const CompositionPaths&) = default;
};

}  // namespace orvane
