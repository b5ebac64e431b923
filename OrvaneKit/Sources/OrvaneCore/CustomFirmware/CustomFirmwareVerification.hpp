#pragma once

#include <optional>

#include "OrvaneCore/DeviceState/DeviceFirmwareStatus.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane {

// The outcome of verifying an install: the firmware the keyboard reports,
// whose CRC is the image's. When recording the install failed afterwards
// (the flash-history append, or the refresh of the variant's built CRC),
// the install still succeeded: the keyboard runs the new image, and
// `recordingError` says what could not be written.
struct CustomFirmwareVerification {
  DeviceFirmwareStatus status;
  std::optional<OrvaneError> recordingError;

  bool recorded() const noexcept { return !recordingError.has_value(); }
};

}  // namespace orvane
