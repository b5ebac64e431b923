#pragma once

#include <memory>
#include <stop_token>

#include "OrvaneCore/Protocol/DeviceLockPort.hpp"

namespace orvane {

// The inert device lock for a program that shares its keyboards with no other
// process: every lease is granted at once, for any keyboard, any number of
// times. Exclusion inside the process is still the channel gate's.
class ProcessLocalDeviceLock final : public DeviceLockPort {
 public:
  // The lease it hands out: holds nothing, so releasing it does nothing.
  struct Released final : DeviceLease {
    void release() noexcept override {}
  };

  // Never waits, never fails, ignores `stop`.
  std::unique_ptr<DeviceLease> acquire(KeyboardID keyboard, DeviceLockPurpose purpose,
                                       std::stop_token stop) override;
};

}  // namespace orvane
