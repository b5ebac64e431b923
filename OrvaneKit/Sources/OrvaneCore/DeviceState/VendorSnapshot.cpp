/*
 * Builds a vendor snapshot around a single profile and makes copies with the battery or the
 * configuration swapped in, leaving the other fields as they were.
 */
#include "OrvaneCore/DeviceState/VendorSnapshot.hpp"

#include <utility>

namespace orvane {

VendorSnapshot VendorSnapshot::fromProfile(std::optional<BatteryStatus> battery,
                                           std::optional<DeviceStatusBlock> status,
                                           ProfileConfig profile) {
  // The index is read here, before the profile is moved into the configuration below.
  int index = profile.profile;
  // Cannot fail: the only block is the active one.
  return VendorSnapshot{std::move(battery), std::move(status),
                        KeyboardConfiguration::decode(index, {std::move(profile)})};
}

VendorSnapshot VendorSnapshot::replacing(BatteryStatus battery) const {
  VendorSnapshot copy = *this;
  copy.battery = std::move(battery);
  return copy;
}

VendorSnapshot VendorSnapshot::replacing(KeyboardConfiguration configuration) const {
  VendorSnapshot copy = *this;
  copy.configuration = std::move(configuration);
  return copy;
}

}  // namespace orvane
