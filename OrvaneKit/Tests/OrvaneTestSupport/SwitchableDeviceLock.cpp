/*
 * Checks a busy reason under a mutex on each acquire: when one is set, acquire throws deviceBusy
 * with it. Otherwise acquire returns a Released lease and ignores the keyboard, purpose and stop
 * token.
 */
#include "OrvaneTestSupport/SwitchableDeviceLock.hpp"

#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Protocol/ProcessLocalDeviceLock.hpp"

namespace orvane::testing {

void SwitchableDeviceLock::setBusy(std::optional<DeviceBusyReason> reason) {
  std::lock_guard lock(mutex_);
  busy_ = reason;
}

std::unique_ptr<DeviceLease> SwitchableDeviceLock::acquire(KeyboardID, DeviceLockPurpose,
                                                           std::stop_token) {
  std::lock_guard lock(mutex_);
  if (busy_) throw OrvaneError::deviceBusy(*busy_);
  return std::make_unique<ProcessLocalDeviceLock::Released>();
}

}  // namespace orvane::testing
