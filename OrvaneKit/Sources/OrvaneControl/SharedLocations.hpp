#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// A process environment: variable name to value.
using EnvironmentVariables = std::map<std::string, std::string, std::less<>>;

// The locations the application and the tool share, derived from the process
// environment by the same rules in both programs, so that the tool finds the
// application's socket, locks, activity file, presets, preferences and
// notifications without further agreement, and two simulations with different
// data directories never meet.
//
// Only names are computed: nothing is created and no path is tested. A
// variable counts as set only when its value is not empty, so that an empty
// ORVANE_SIMULATION never makes a simulated keyboard answer on the real socket.
struct SharedLocations {
  // The value of ORVANE_SIMULATION; present means simulation is on.
  std::optional<std::string> simulation;
  std::filesystem::path dataDirectory;
  // A socket path from the caller or from ORVANE_CONTROL_SOCKET.
  std::optional<std::string> explicitSocket;
  // ORVANE_DATA_DIR is set, in any mode (it moves locations only in simulation).
  bool configuredDataDirectory = false;
  // ORVANE_PRESET_DIR and ORVANE_SIMULATION_STATE, kept only in simulation.
  std::optional<std::filesystem::path> presetOverride;
  std::optional<std::filesystem::path> stateOverride;

  // `socket` is the tool's socket option; when passed it wins over the
  // environment, unchanged (even when empty). Relative directory variables are
  // made absolute against this process's current directory. Never fails.
  explicit SharedLocations(const EnvironmentVariables& environment,
                           std::optional<std::string> socket = std::nullopt);

  bool isSimulating() const { return simulation.has_value(); }
  // Absent when simulating without a configured data directory and without an
  // explicit socket: such a simulation serves no socket.
  std::optional<std::string> socketPath() const;
  std::filesystem::path locksDirectory() const;
  std::filesystem::path activityFile() const;
  std::filesystem::path presetsDirectory() const;
  std::optional<std::filesystem::path> simulatedStateFile() const;
  std::string preferencesDomain() const;
  std::string signalNamespace() const;

  // The 64-bit FNV-1a hash of `text`'s bytes as 16 lower-case hexadecimal digits.
  static std::string fnv1aHex(std::string_view text);

  // This process's environment.
  static EnvironmentVariables processEnvironment();
  // The value of `name` when it is set and not empty.
  static std::optional<std::string> variable(const EnvironmentVariables& environment,
                                             std::string_view name);
  // The user's data directory: XDG_DATA_HOME when it is an absolute path, else
  // the home directory with ".local/share".
  static std::filesystem::path applicationSupportDirectory(const EnvironmentVariables& environment);
  // HOME, else the password database's home of this process's user, else "/".
  static std::filesystem::path homeDirectory(const EnvironmentVariables& environment);
  // The per-process simulation directory under the temporary directory, made
  // once (name only) on first use and shared by every value of the process.
  static const std::filesystem::path& temporarySimulationDirectory();

  friend bool operator==(const SharedLocations&, const SharedLocations&) = default;
};

}  // namespace orvane

template <>
struct std::hash<orvane::SharedLocations> {
  std::size_t operator()(const orvane::SharedLocations& value) const noexcept;
};
