#pragma once

#include <filesystem>

#include "OrvaneControl/SharedLocations.hpp"

namespace orvane {

// The per-user directories of both programs beside the shared locations,
// derived from the process environment by the same rules in both. Only names
// are computed: nothing is created and no path is tested.
struct UserDirectories {
  // The application's data directory outside simulation: "OrvaneRuzezuv" in
  // the user's data directory ($XDG_DATA_HOME, ~/.local/share by default).
  // What lives there for the application alone (its diagnostics, its custom
  // firmware) stays there in simulation too.
  static std::filesystem::path data(const EnvironmentVariables& environment);
  // The cross-process signal files: $XDG_RUNTIME_DIR/OrvaneRuzezuv/signals,
  // or "signals" in the data directory in simulation or without an absolute
  // runtime directory.
  static std::filesystem::path signals(const SharedLocations& locations,
                                       const EnvironmentVariables& environment);
  // The user's configuration directory: $XDG_CONFIG_HOME when it is an
  // absolute path, else ".config" in the home directory. Other programs'
  // files live there too (the desktop's autostart entries, AI clients).
  static std::filesystem::path configHome(const EnvironmentVariables& environment);
  // The preferences files: "OrvaneRuzezuv" in the configuration directory.
  static std::filesystem::path preferences(const EnvironmentVariables& environment);
};

}  // namespace orvane
