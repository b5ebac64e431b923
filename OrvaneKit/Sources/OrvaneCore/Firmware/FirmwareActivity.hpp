#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneCore/Protocol/DeviceLease.hpp"
#include "OrvaneCore/Protocol/DeviceLockPort.hpp"

namespace orvane {

// Marks the keyboards whose firmware is being written. Around one firmware
// write it takes the keyboard's device lease for a firmware update, so that no
// other process talks to the keyboard, and counts the keyboard busy, so that
// the services of this process that would read or change it leave it alone.
// Both are undone exactly once, whatever the write's outcome. The verification
// after the device's reboot is not a write and runs outside.
//
// Shared by reference (std::shared_ptr) and safe to use from any thread: the
// mutex guards only the busy counts and is never held while the lease is
// awaited, the write runs or the lease is released.
class FirmwareActivity final {
 public:
  explicit FirmwareActivity(std::shared_ptr<DeviceLockPort> lock);

  FirmwareActivity(const FirmwareActivity&) = delete;
  FirmwareActivity& operator=(const FirmwareActivity&) = delete;

  // Whether a firmware write on `keyboard` is running now.
  bool isBusy(const KeyboardID& keyboard) const;
  // Whether a firmware write on any keyboard is running now.
  bool isAnyBusy() const;

  // Called on the writing thread once a write has marked its keyboard busy
  // and again once it has unmarked it and given the lease back (however it
  // ended), never under the lock: what lets a program follow the writes
  // without polling. One listener, none at first; a listener replaced or
  // cleared is not called again once this returns, except by a call already
  // under way.
  void setChangeListener(std::function<void()> listener);

  // Runs `operation` (callable without arguments) holding the keyboard's
  // firmware-update lease, with the keyboard counted busy, and returns its
  // value. The order is fixed: lease, mark, operation, unmark, release; so the
  // keyboard is never shown busy without the lease held, and the lease is
  // never given back while the keyboard still counts busy for this operation.
  //
  // `stop` ends the wait for the lease (CancellationError, nothing marked);
  // the lock's own errors pass through unchanged and run no operation. The
  // operation's error, cancellation included, reaches the caller unchanged
  // after the keyboard has been unmarked and the lease released.
  //
  // Leases of one process nest: the update channel that the operation opens
  // takes a session lease of the same keyboard inside this one.
  template <class Operation>
  std::invoke_result_t<Operation&> withFirmwareUpdate(const KeyboardID& keyboard,
                                                      Operation&& operation, std::stop_token stop);

  const std::shared_ptr<DeviceLockPort>& lock() const noexcept { return lock_; }

 private:
  // Undoes a marking and gives the lease back, in this order, when it ends.
  class Marking {
   public:
    Marking(FirmwareActivity& activity, KeyboardID keyboard, std::unique_ptr<DeviceLease> lease);
    ~Marking();
    Marking(const Marking&) = delete;
    Marking& operator=(const Marking&) = delete;

   private:
    FirmwareActivity& activity_;
    KeyboardID keyboard_;
    std::unique_ptr<DeviceLease> lease_;
  };

  void mark(const KeyboardID& keyboard);
  void unmark(const KeyboardID& keyboard) noexcept;
  // Calls the listener, if any; one that throws changes nothing of the write.
  void changed() const noexcept;

  mutable std::mutex mutex_;
  // Running writes per keyboard; a keyboard is present exactly while its count
  // is at least 1.
  std::unordered_map<KeyboardID, std::int64_t> busy_;
  std::shared_ptr<const std::function<void()>> listener_;
  std::shared_ptr<DeviceLockPort> lock_;
};

template <class Operation>
std::invoke_result_t<Operation&> FirmwareActivity::withFirmwareUpdate(const KeyboardID& keyboard,
                                                                      Operation&& operation,
                                                                      std::stop_token stop) {
  std::unique_ptr<DeviceLease> lease =
      lock_->acquire(keyboard, DeviceLockPurpose::firmwareUpdate, std::move(stop));
  Marking marking(*this, keyboard, std::move(lease));
  return std::invoke(operation);
}

}  // namespace orvane
