/*
 * Resolves the directories the application owns from the environment, with one branch for
 * simulation and one for normal runs. Nothing is created or checked on disk.
 */
#include "Composition/CompositionPaths.hpp"

#include <system_error>

#include "OrvaneAdapters/CustomFirmware/DirectoryFirmwareDefinitionSource.hpp"
#include "OrvaneControl/UserDirectories.hpp"
#include "OrvaneCore/Support/UUID.hpp"

namespace orvane {

std::optional<std::filesystem::path> environmentPath(const EnvironmentVariables& environment,
                                                     std::string_view name) {
  auto value = SharedLocations::variable(environment, name);
  if (!value) return std::nullopt;
  std::error_code error;
  // If absolute() fails, the variable's value is returned as given, possibly relative, rather than
  // dropped.
  auto path = std::filesystem::absolute(*value, error);
  return error ? std::filesystem::path(*value) : path;
}

std::filesystem::path temporaryDirectory(const EnvironmentVariables& environment) {
  // A relative TMPDIR is ignored and falls back to /tmp.
  if (auto value = SharedLocations::variable(environment, "TMPDIR");
      value && value->front() == '/') {
    return *value;
  }
  return "/tmp";
}

CompositionPaths CompositionPaths::of(const SharedLocations& locations,
                                      const EnvironmentVariables& environment,
                                      const std::filesystem::path& executableDirectory) {
  CompositionPaths paths;
  paths.base = UserDirectories::data(environment);
  // In simulation, bundledDefinitions, userDefinitions and firmwareCache stay empty.
  // CompositionRoot::live dereferences them only in its non-simulation branch.
  if (locations.isSimulating()) {
    auto configured = environmentPath(environment, "ORVANE_CUSTOM_FIRMWARE_DIR");
    // Without one, every launch starts an empty lab of its own.
    paths.customFirmware =
        configured ? *configured
                   : temporaryDirectory(environment) /
                         ("OrvaneRuzezuv-SimulationFirmware-" + UUID::random().description());
    paths.diagnosticSaveDirectory = environmentPath(environment, "ORVANE_DIAGNOSTIC_SAVE_DIR");
  } else {
    paths.customFirmware = paths.base / "CustomFirmware";
    paths.bundledDefinitions =
        DirectoryFirmwareDefinitionSource::bundledDefinitionsDirectory(executableDirectory);
    // Derived from customFirmware, so the user definitions folder sits inside the lab's directory.
    paths.userDefinitions =
        DirectoryFirmwareDefinitionSource::userDefinitionsDirectory(paths.customFirmware);
    paths.firmwareCache = paths.base / "Firmware";
  }
  return paths;
}

}  // namespace orvane
