#pragma once

#include <cstdint>
#include <memory>

namespace orvane {

class EffectRuntime;

// What Store::send returns: the effects started by that action and,
// transitively, by every action those effects send (at once or later from a
// worker), and by the actions those send in turn. Nothing else: effects of
// other sends are not covered, even when they share a cancellation ID.
//
// Destroying a handle cancels nothing. A view keeps the handle of the action
// that starts its work (`task`) and cancels it when it is hidden for good and
// in its destructor. Copies cover the same effects; a default handle covers
// none. Used on the store's main thread.
class TaskHandle {
 public:
  TaskHandle() = default;
  TaskHandle(std::weak_ptr<EffectRuntime> runtime, std::uint64_t group);

  // Cancels every covered effect that still runs or is still to start (the rest
  // of a concatenation); what they send from now on is dropped.
  void cancel() const;
  // Whether a covered effect is still running or still to start.
  bool isRunning() const;

 private:
  std::weak_ptr<EffectRuntime> runtime_;
  std::uint64_t group_ = 0;
};

}  // namespace orvane
