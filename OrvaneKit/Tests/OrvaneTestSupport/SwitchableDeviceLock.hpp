#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include "OrvaneCore/Domain/DeviceBusyReason.hpp"
#include "OrvaneCore/Protocol/DeviceLockPort.hpp"

namespace orvane::testing {

// A device lock that grants every lease at once, like the inert lock of a
// program alone with its keyboards, until the test makes it report another
// holder: then every acquire fails with OrvaneError::deviceBusy.
class SwitchableDeviceLock final : public DeviceLockPort {
 public:
  void setBusy(std::optional<DeviceBusyReason> reason);
  std::unique_ptr<DeviceLease> acquire(KeyboardID keyboard, DeviceLockPurpose purpose,
                                       std::stop_token stop) override;

 private:
  std::mutex mutex_;
  std::optional<DeviceBusyReason> busy_;
};

}  // namespace orvane::testing
