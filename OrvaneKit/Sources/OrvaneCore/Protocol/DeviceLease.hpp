#pragma once

namespace orvane {

// A keyboard's device lock as held by this process. Its holder calls
// release() exactly once when it is done; a second call has no effect.
// Leases are shared between threads, so release() must be safe to call from
// any of them.
class DeviceLease {
 public:
  virtual ~DeviceLease() = default;

  // Gives the lock back. Never fails and never waits for another process.
  virtual void release() noexcept = 0;
};

}  // namespace orvane
