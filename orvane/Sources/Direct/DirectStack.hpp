#pragma once

#include <filesystem>
#include <memory>

#include "Direct/LocalControl.hpp"
#include "OrvaneControl/ControlFailure.hpp"
#include "OrvaneControl/SharedLocations.hpp"
#include "OrvaneCore/DeviceState/InputMonitoringStatus.hpp"

namespace orvane {

// The refusal of the direct route when this user may not use the keyboards'
// hidraw nodes ("accessDenied").
ControlFailure inputMonitoringFailure(InputMonitoringStatus status);

// Where the per-user files of both programs live beside the data directory.
struct UserDirectories {
  // The cross-process signal files: $XDG_RUNTIME_DIR/OrvaneRuzezuv/signals,
  // or "signals" in the data directory in simulation or without a runtime
  // directory.
  static std::filesystem::path signals(const SharedLocations& locations,
                                       const EnvironmentVariables& environment);
  // The preferences files: $XDG_CONFIG_HOME/OrvaneRuzezuv (~/.config by default).
  static std::filesystem::path preferences(const EnvironmentVariables& environment);
};

// Builds the direct route's stack for `locations` from this process's
// environment: the simulated hub in simulation, the hidraw service otherwise;
// then, only when access is granted, the keyboard services, the automation,
// the entries and the control service. Throws CLIError::rejected with
// inputMonitoringFailure when access is not granted; whatever was built is
// stopped and joined before the error leaves.
std::shared_ptr<LocalControl> buildDirectStack(const SharedLocations& locations);

}  // namespace orvane
