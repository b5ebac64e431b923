#pragma once

#include <memory>

#include "Direct/LocalControl.hpp"
#include "OrvaneControl/ControlFailure.hpp"
#include "OrvaneControl/SharedLocations.hpp"
#include "OrvaneCore/DeviceState/InputMonitoringStatus.hpp"

namespace orvane {

// The refusal of the direct route when this user may not use the keyboards'
// hidraw nodes ("accessDenied").
ControlFailure inputMonitoringFailure(InputMonitoringStatus status);

// Builds the direct route's keyboard stack for `locations` from this
// process's environment: the simulated hub in simulation, the hidraw service
// otherwise; then, only when access is granted, the keyboard services, the
// automation, the entries and the control service over the files the
// application shares. Throws CLIError::rejected with inputMonitoringFailure
// when access is not granted, CLIError::failed when the HID thread cannot
// start; whatever was built is stopped and joined before the error leaves.
std::shared_ptr<LocalControl> buildDirectStack(const SharedLocations& locations);

}  // namespace orvane
