/*
 * Forwards cancel and running queries to the effect runtime for the handle's group, through a weak
 * pointer.
 */
#include "OrvaneFeatures/Support/TaskHandle.hpp"

#include <utility>

#include "OrvaneFeatures/Support/EffectRuntime.hpp"

namespace orvane {

TaskHandle::TaskHandle(std::weak_ptr<EffectRuntime> runtime, std::uint64_t group)
    : runtime_(std::move(runtime)), group_(group) {}

void TaskHandle::cancel() const {
  if (auto runtime = runtime_.lock()) runtime->cancelGroup(group_);
}

bool TaskHandle::isRunning() const {
  // A runtime that is gone, or a default handle, reports not running.
  auto runtime = runtime_.lock();
  return runtime && runtime->isRunning(group_);
}

}  // namespace orvane
