/*
 * Turns an environment map into the paths and names both programs share. The constructor reads the
 * variables once into the fields, and each accessor then derives its result from those fields
 * alone, so two processes with the same environment and current directory compute the same
 * locations. Whether ORVANE_SIMULATION is set decides the mode: it moves the data directory,
 * enables the preset and state overrides, and adds a suffix to the preferences domain and signal
 * namespace. The static helpers read the process environment and apply the XDG and home-directory
 * fallbacks. The hash mixes the same fields that the defaulted equality compares.
 */
#include "OrvaneControl/SharedLocations.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <system_error>
#include <vector>

#include "OrvaneControl/ControlProtocol.hpp"
#include "OrvaneControl/UserDirectories.hpp"
#include "OrvaneCore/Support/UUID.hpp"

extern char** environ;

namespace orvane {

namespace {

// When the current directory cannot be read, the text is kept as given instead of being dropped,
// so the constructor never fails.
std::filesystem::path absolutePath(const std::string& text) {
  std::error_code error;
  auto path = std::filesystem::absolute(text, error);
  return error ? std::filesystem::path(text) : path;
}

// The directory's path as the notification hash reads it: absolute, without
// "." and ".." components and without a trailing slash.
std::string standardisedPath(const std::filesystem::path& directory) {
  // "/tmp/x/./y/" normalises to "/tmp/x/y/" and then loses its trailing slash, while the size
  // check keeps "/" itself. Symbolic links are not resolved, so two links to one directory still
  // hash differently.
  std::string text = directory.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

SharedLocations::SharedLocations(const EnvironmentVariables& environment,
                                 std::optional<std::string> socket) {
  // Read first, because every branch below depends on it.
  simulation = variable(environment, "ORVANE_SIMULATION");
  std::optional<std::filesystem::path> configured;
  if (auto value = variable(environment, "ORVANE_DATA_DIR")) configured = absolutePath(*value);
  // Kept in both modes and part of equality and the hash, though paths depend on it only in
  // simulation.
  configuredDataDirectory = configured.has_value();
  if (simulation) {
    // Without ORVANE_DATA_DIR, a simulation lives under a per-process temporary name that no other
    // process can derive.
    dataDirectory = configured ? *configured : temporarySimulationDirectory();
    if (auto value = variable(environment, "ORVANE_PRESET_DIR"))
      presetOverride = absolutePath(*value);
    if (auto value = variable(environment, "ORVANE_SIMULATION_STATE")) {
      stateOverride = absolutePath(*value);
    }
  } else {
    // Outside simulation, ORVANE_DATA_DIR, ORVANE_PRESET_DIR and ORVANE_SIMULATION_STATE move
    // nothing, and both overrides stay empty.
    dataDirectory = UserDirectories::data(environment);
  }
  // A caller's socket is taken as passed, even when empty, while the environment variable counts
  // only when not empty.
  explicitSocket =
      socket ? std::move(socket) : variable(environment, ControlProtocol::socketEnvironmentKey);
}

std::optional<std::string> SharedLocations::socketPath() const {
  if (explicitSocket) return explicitSocket;
  // The tool could not compute this process's temporary directory, so no socket path is offered
  // there.
  if (isSimulating() && !configuredDataDirectory) return std::nullopt;
  return (dataDirectory / "control.sock").string();
}

std::filesystem::path SharedLocations::locksDirectory() const { return dataDirectory / "Locks"; }

std::filesystem::path SharedLocations::activityFile() const {
  return dataDirectory / "automation-activity.json";
}

std::filesystem::path SharedLocations::presetsDirectory() const {
  return presetOverride ? *presetOverride : dataDirectory / "Presets";
}

std::optional<std::filesystem::path> SharedLocations::simulatedStateFile() const {
  if (!isSimulating()) return std::nullopt;
  if (stateOverride) return stateOverride;
  if (configuredDataDirectory) return dataDirectory / "simulated-keyboard.bin";
  return std::nullopt;
}

std::string SharedLocations::preferencesDomain() const {
  std::string domain(ControlProtocol::appBundleIdentifier);
  if (isSimulating()) domain += ".simulation";
  return domain;
}

std::string SharedLocations::signalNamespace() const {
  std::string name(ControlProtocol::appBundleIdentifier);
  // For a simulation in "/tmp/sim", the name is the bundle identifier, then ".simulation.", then
  // the 16 hex digits of the hash of "/tmp/sim".
  if (isSimulating()) name += ".simulation." + fnv1aHex(standardisedPath(dataDirectory));
  return name;
}

std::string SharedLocations::fnv1aHex(std::string_view text) {
  // Each byte is XORed in and the hash is then multiplied by the prime, wrapping modulo 2^64. An
  // empty text returns the starting value itself, "cbf29ce484222325".
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char byte : text) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  char digits[17];
  // Sixteen digits plus the terminating zero fill the 17-byte buffer exactly, and %016llx pads
  // small values with leading zeros.
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return digits;
}

EnvironmentVariables SharedLocations::processEnvironment() {
  EnvironmentVariables result;
  // Each entry is split at its first '=', so a value may itself contain '='. Entries without one
  // are skipped, and emplace keeps the first of duplicate names.
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    auto equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    result.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  return result;
}

std::optional<std::string> SharedLocations::variable(const EnvironmentVariables& environment,
                                                     std::string_view name) {
  auto found = environment.find(name);
  // An empty value counts as unset, so callers never receive an empty string from the environment.
  if (found == environment.end() || found->second.empty()) return std::nullopt;
  return found->second;
}

// front() always has a character to read, because variable() drops empty values.
std::filesystem::path SharedLocations::applicationSupportDirectory(
    const EnvironmentVariables& environment) {
  // XDG rules: a relative XDG_DATA_HOME is ignored.
  if (auto value = variable(environment, "XDG_DATA_HOME"); value && value->front() == '/') {
    return *value;
  }
  return homeDirectory(environment) / ".local" / "share";
}

std::filesystem::path SharedLocations::homeDirectory(const EnvironmentVariables& environment) {
  if (auto home = variable(environment, "HOME")) return *home;
  // sysconf returns -1 when no limit is known, and the buffer then falls back to 16384 bytes.
  // Without a found entry with a non-empty home, "/" is returned.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir) {
    return found->pw_dir;
  }
  return "/";
}

const std::filesystem::path& SharedLocations::temporarySimulationDirectory() {
  // A function-local static is initialised once, even when the first calls are concurrent, so
  // every value in the process shares one name. Only the path is formed; no directory is created.
  static const std::filesystem::path directory = [] {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) base = "/tmp";
    return base / ("OrvaneRuzezuv-Simulation-" + UUID::random().description());
  }();
  return directory;
}

}  // namespace orvane

namespace {
void combine(std::size_t& seed, std::size_t value) {
  // The result depends on the order of calls, so the fields below are always combined in the same
  // order.
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}
template <class T, class Hash>
void combineOptional(std::size_t& seed, const std::optional<T>& value, Hash hash) {
  // The presence flag is mixed in first, so an absent optional and a present one do not hash the
  // same way.
  combine(seed, value ? 1 : 0);
  if (value) combine(seed, hash(*value));
}
}  // namespace

std::size_t std::hash<orvane::SharedLocations>::operator()(
    const orvane::SharedLocations& value) const noexcept {
  auto text = std::hash<std::string>{};
  auto path = [](const std::filesystem::path& p) { return std::filesystem::hash_value(p); };
  // Covers the same six fields as the defaulted operator==, so equal values get equal hashes. A
  // field added to the struct must be added here too.
  std::size_t seed = 0;
  combineOptional(seed, value.simulation, text);
  combine(seed, path(value.dataDirectory));
  combineOptional(seed, value.explicitSocket, text);
  combine(seed, value.configuredDataDirectory ? 1 : 0);
  combineOptional(seed, value.presetOverride, path);
  combineOptional(seed, value.stateOverride, path);
  return seed;
}
