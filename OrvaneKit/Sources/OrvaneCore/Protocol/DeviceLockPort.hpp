#pragma once

#include <memory>
#include <stop_token>

#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneCore/Protocol/DeviceLease.hpp"
#include "OrvaneCore/Protocol/DeviceLockPurpose.hpp"

namespace orvane {

// A per-keyboard lock that other processes respect: the application and the
// command-line tool both drive keyboards, and a keyboard's interfaces tolerate
// one conversation at a time. Shared between threads.
class DeviceLockPort {
 public:
  virtual ~DeviceLockPort() = default;

  // Locks `keyboard` against other processes until the returned lease is
  // released. Leases of one process for one keyboard nest: a `session` lease
  // taken while this process holds a `firmwareUpdate` lease of the same
  // keyboard is granted without waiting for itself. The wait may be long (its
  // limit and the error it ends with, typically OrvaneError::deviceBusy, are
  // the implementation's); callers add no time-out of their own and treat
  // every failure alike. Gives up with CancellationError when `stop` is
  // requested while it waits. On failure nothing is held.
  virtual std::unique_ptr<DeviceLease> acquire(KeyboardID keyboard, DeviceLockPurpose purpose,
                                               std::stop_token stop) = 0;
};

}  // namespace orvane
