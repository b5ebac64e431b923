#pragma once

#include <optional>

#include "OrvaneCore/DeviceState/BatteryStatus.hpp"
#include "OrvaneCore/DeviceState/DeviceStatusBlock.hpp"
#include "OrvaneCore/DeviceState/KeyboardConfiguration.hpp"
#include "OrvaneCore/DeviceState/ProfileConfig.hpp"

namespace orvane {

// One read of a keyboard over the vendor protocol. Battery and status are
// absent when the read did not include them (wired-only models have neither).
struct VendorSnapshot {
  std::optional<BatteryStatus> battery;
  std::optional<DeviceStatusBlock> status;
  KeyboardConfiguration configuration;

  // A snapshot whose configuration is the one block, active.
  static VendorSnapshot fromProfile(std::optional<BatteryStatus> battery,
                                    std::optional<DeviceStatusBlock> status, ProfileConfig profile);

  const ProfileConfig& activeProfileConfig() const { return configuration.activeProfileConfig(); }

  VendorSnapshot replacing(BatteryStatus battery) const;
  VendorSnapshot replacing(KeyboardConfiguration configuration) const;

  friend bool operator==(const VendorSnapshot&, const VendorSnapshot&) = default;
};

}  // namespace orvane
