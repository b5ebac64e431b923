#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>

#include "OrvaneCore/Concurrency/OwnedThreads.hpp"
#include "OrvaneFeatures/Support/EffectExecutor.hpp"

namespace orvane {

// The executor a store uses when none is injected: a pool that starts a thread
// whenever work arrives and every thread is busy, up to `maxThreads`, and lets
// a thread go after it has waited `idleTimeout` for work. Effects block for
// long (subscriptions, polls, key capture), so the bound is far above the
// number of effects the application runs at once; work beyond it waits for a
// free thread, which is reported once per such episode since it means
// effects are starving.
//
// Destruction stops idle threads and joins every thread, so a running body
// must be stopped first (the store cancels and waits for its effects before
// it lets its executor go).
class EffectWorkerPool final : public EffectExecutor {
 public:
  struct Limits {
    std::size_t maxThreads = 64;
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(10);
  };

  explicit EffectWorkerPool(Limits limits);
  EffectWorkerPool() : EffectWorkerPool(Limits{}) {}
  ~EffectWorkerPool() override = default;
  EffectWorkerPool(const EffectWorkerPool&) = delete;
  EffectWorkerPool& operator=(const EffectWorkerPool&) = delete;

  void execute(std::function<void()> work) override;

  // Threads started and not yet retired.
  std::size_t threadCount() const;

 private:
  void serve(std::stop_token stop);

  const Limits limits_;
  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<std::function<void()>> queue_;
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;
  bool starving_ = false;
  // Last: its destructor stops and joins the threads while the rest still exists.
  OwnedThreads owned_;
};

}  // namespace orvane
