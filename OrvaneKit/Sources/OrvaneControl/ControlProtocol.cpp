/*
 * Builds the socket path: ORVANE_CONTROL_SOCKET when it is set, else OrvaneRuzezuv/control.sock
 * under the application support directory.
 */
#include "OrvaneControl/ControlProtocol.hpp"

namespace orvane {

// Skips the override and reads this process's own environment, unlike socketPath.
std::string ControlProtocol::defaultSocketPath() {
  return (SharedLocations::applicationSupportDirectory(SharedLocations::processEnvironment()) /
          "OrvaneRuzezuv" / "control.sock")
      .string();
}

std::string ControlProtocol::socketPath(const EnvironmentVariables& environment) {
  if (auto value = SharedLocations::variable(environment, socketEnvironmentKey)) return *value;
  return (SharedLocations::applicationSupportDirectory(environment) / "OrvaneRuzezuv" /
          "control.sock")
      .string();
}

}  // namespace orvane
