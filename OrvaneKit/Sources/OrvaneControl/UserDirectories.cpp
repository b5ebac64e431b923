/*
 * Derives the per-user directories from the XDG variables with the same fallbacks SharedLocations
 * uses, naming paths without touching the file system.
 */
#include "OrvaneControl/UserDirectories.hpp"

namespace orvane {

std::filesystem::path UserDirectories::data(const EnvironmentVariables& environment) {
  return SharedLocations::applicationSupportDirectory(environment) / "OrvaneRuzezuv";
}

std::filesystem::path UserDirectories::signals(const SharedLocations& locations,
                                               const EnvironmentVariables& environment) {
  if (!locations.isSimulating()) {
    // In simulation, the signals always follow the data directory, so separate simulations keep
    // separate signal files. A relative XDG_RUNTIME_DIR is ignored.
    if (auto runtime = SharedLocations::variable(environment, "XDG_RUNTIME_DIR")) {
      std::filesystem::path directory(*runtime);
      if (directory.is_absolute()) return directory / "OrvaneRuzezuv" / "signals";
    }
  }
  return locations.dataDirectory / "signals";
}

std::filesystem::path UserDirectories::configHome(const EnvironmentVariables& environment) {
  if (auto config = SharedLocations::variable(environment, "XDG_CONFIG_HOME")) {
    std::filesystem::path directory(*config);
    // A relative XDG_CONFIG_HOME falls back to ".config" in the home directory.
    if (directory.is_absolute()) return directory;
  }
  return SharedLocations::homeDirectory(environment) / ".config";
}

std::filesystem::path UserDirectories::preferences(const EnvironmentVariables& environment) {
  return configHome(environment) / "OrvaneRuzezuv";
}

}  // namespace orvane
