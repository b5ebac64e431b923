/*
 * Decodes a battery reply from its first two bytes and keeps the whole payload alongside the
 * decoded values.
 */
#include "OrvaneCore/DeviceState/BatteryStatus.hpp"

#include <string>

#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane {

BatteryStatus BatteryStatus::decode(std::span<const std::uint8_t> payload) {
  if (payload.size() < 2) {
    throw OrvaneError::malformedReply("battery reply too short (" + std::to_string(payload.size()) +
                                      ")");
  }
  BatteryStatus status;
  // Readings above 100 are capped, e.g. a byte of 120 gives 100.
  status.percent = payload[0] < 100 ? payload[0] : 100;
  switch (payload[1]) {
    case 0:
      status.charging = Charging::notCharging();
      break;
    // States 1 and 2 both count as charging, and any byte other than 0, 1 or 2 is kept as Other.
    case 1:
    case 2:
      status.charging = Charging::charging();
      break;
    default:
      status.charging = Charging::other(payload[1]);
      break;
  }
  status.raw.assign(payload.begin(), payload.end());
  return status;
}

}  // namespace orvane
