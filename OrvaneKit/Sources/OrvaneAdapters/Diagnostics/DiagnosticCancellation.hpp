#pragma once

#include <mutex>

#include "OrvaneCore/Concurrency/CancellationError.hpp"

namespace orvane {

// The flag that a diagnostic worker's time-out or its caller's cancellation
// sets, shared with the work it runs. Work checks it at points of its own
// choosing and stops early by throwing CancellationError. Once set it stays
// set.
class DiagnosticCancellation {
 public:
  bool isCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
  }

  void cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }

  // Throws CancellationError when the flag is set.
  void check() const {
    if (isCancelled()) throw CancellationError{};
  }

 private:
  mutable std::mutex mutex_;
  bool cancelled_ = false;
};

}  // namespace orvane
