#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "OrvaneCore/Concurrency/Deadline.hpp"
#include "OrvaneFeatures/Support/MainThreadPost.hpp"

namespace orvane {

// A main thread that a test turns by hand: work posted from any thread waits
// in order until the test runs it on its own thread. A store built with
// poster() then reduces only while the test says so, which is what makes
// effect deliveries deterministic in tests (TestStore uses one).
//
// Work posted after the ManualMainThread is gone is discarded.
class ManualMainThread {
 public:
  ManualMainThread();
  ManualMainThread(const ManualMainThread&) = delete;
  ManualMainThread& operator=(const ManualMainThread&) = delete;

  MainThreadPost poster() const;

  // Runs the oldest posted work item; false when none is waiting.
  bool runOne();
  // Runs work until none is waiting, also work posted meanwhile; returns how many ran.
  std::size_t runAll();
  // Waits until work is waiting (true) or `deadline` passes (false).
  bool waitForWork(Deadline deadline) const;
  // Runs posted work as it arrives until `done()` holds (true) or `timeout`
  // passes (false). `done()` is checked before each item.
  bool runUntil(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(5));

  std::size_t pendingCount() const;

 private:
  struct Queue;
  std::shared_ptr<Queue> queue_;
};

}  // namespace orvane
