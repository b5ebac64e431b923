#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

#include "OrvaneCore/Concurrency/WorkerPool.hpp"
#include "OrvaneFeatures/Support/EffectExecutor.hpp"

namespace orvane {

// The executor a store uses when none is injected: the worker pool, which
// starts a thread whenever work arrives and every thread is busy, up to
// `maxThreads`, and lets a thread go after it has waited `idleTimeout` for
// work. Effects block for long (subscriptions, polls, key capture), so the
// bound is far above the number of effects the application runs at once;
// work beyond it waits for a free thread, which is reported once per such
// episode since it means effects are starving.
//
// Destruction drops work not yet started, stops idle threads and joins every
// thread, so a running body must be stopped first (the store cancels and
// waits for its effects before it lets its executor go).
class EffectWorkerPool final : public EffectExecutor {
 public:
  struct Limits {
    std::size_t maxThreads = 64;
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(10);
  };

  explicit EffectWorkerPool(Limits limits);
  EffectWorkerPool() : EffectWorkerPool(Limits{}) {}
  EffectWorkerPool(const EffectWorkerPool&) = delete;
  EffectWorkerPool& operator=(const EffectWorkerPool&) = delete;

  void execute(std::function<void()> work) override;

  // Threads started and not yet retired.
  std::size_t threadCount() const { return pool_.threadCount(); }

 private:
  WorkerPool pool_;
};

}  // namespace orvane
