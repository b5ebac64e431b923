/*
 * Hands out a fresh no-op lease on every acquire and ignores all arguments.
 */
#include "OrvaneCore/Protocol/ProcessLocalDeviceLock.hpp"

namespace orvane {

std::unique_ptr<DeviceLease> ProcessLocalDeviceLock::acquire(KeyboardID, DeviceLockPurpose,
                                                             std::stop_token) {
  return std::make_unique<Released>();
}

}  // namespace orvane
