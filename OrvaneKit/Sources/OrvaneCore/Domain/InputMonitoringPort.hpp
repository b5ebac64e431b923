#pragma once

#include <stop_token>

#include "OrvaneCore/DeviceState/InputMonitoringStatus.hpp"

namespace orvane {

// The permission that key capture needs.
class InputMonitoringPort {
 public:
  virtual ~InputMonitoringPort() = default;

  virtual InputMonitoringStatus accessStatus() = 0;
  // Asks for the permission; true when it is granted. Never fails.
  virtual bool requestAccess(std::stop_token stop) = 0;
};

}  // namespace orvane
