/*
 * Adapts the worker pool to the executor interface, clamping the limits and reporting when every
 * thread is busy.
 */
#include "OrvaneFeatures/Support/EffectWorkerPool.hpp"

#include <string>
#include <utility>

#include "OrvaneFeatures/Support/IssueReporting.hpp"

namespace orvane {

namespace {

WorkerPool::Options poolOptions(EffectWorkerPool::Limits limits) {
  // A limit of 0 becomes 1, so the pool always has a thread to run on.
  const std::size_t maxThreads = limits.maxThreads == 0 ? 1 : limits.maxThreads;
  WorkerPool::Options options;
  options.label = "orvane.effects";
  options.maxThreads = maxThreads;
  options.idleTimeout = limits.idleTimeout;
  // Captures the clamped count, so the report names the real limit.
  options.onSaturated = [maxThreads] {
    reportIssue("Every one of the " + std::to_string(maxThreads) +
                " effect threads is busy: effects wait for a thread");
  };
  return options;
}

}  // namespace

EffectWorkerPool::EffectWorkerPool(Limits limits) : pool_(poolOptions(limits)) {}

void EffectWorkerPool::execute(std::function<void()> work) {
  // The effect's own stop token travels inside the work (the store binds it).
  pool_.submit([work = std::move(work)](std::stop_token) { work(); });
}

}  // namespace orvane
