#pragma once

#include <functional>

namespace orvane {

// Where a store runs the bodies of its effects. Many of them block for a long
// time (keyboard-list subscriptions, 30-second polls, key capture), so an
// executor must not be a small fixed pool: one that cannot start another
// thread while all of its threads are blocked starves every later effect.
class EffectExecutor {
 public:
  virtual ~EffectExecutor() = default;
  // Runs `work` soon on a thread of the executor, never on the calling thread
  // (the store's main thread) and never inside this call.
  virtual void execute(std::function<void()> work) = 0;
};

}  // namespace orvane
