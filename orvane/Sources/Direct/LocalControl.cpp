/*
 * Runs the direct route's control service inside the tool. LocalControl holds a responder, the
 * resources it works over and background task threads; it answers a request either on the caller's
 * thread, keeping the first response (perform), or on a producer thread that feeds an unbounded
 * stream read by the caller (stream). LocalControlCache hands out one LocalControl per
 * SharedLocations, building it lazily under a per-slot mutex so the map lock is never held during
 * a build. The process-wide cache uses buildDirectStack as its builder.
 */
#include "Direct/LocalControl.hpp"

#include "Direct/DirectStack.hpp"
#include "OrvaneCore/Concurrency/AsyncStream.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"

namespace orvane {

LocalControl::LocalControl(Responder responder, std::shared_ptr<void> resources,
                           std::vector<Task> tasks)
    : resources_(std::move(resources)), responder_(std::move(responder)) {
  tasks_.reserve(tasks.size());
  for (auto& task : tasks) {
    // The wrapper installs the stop token as the thread's task context, so code in the task that
    // checks it can end with CancellationError, which is swallowed as a normal exit.
    tasks_.emplace_back([task = std::move(task)](std::stop_token stop) {
      TaskContext::StopScope scope(stop);
      try {
        task(stop);
      } catch (const CancellationError&) {
      }
    });
  }
}

// All tasks are asked to stop before any is joined, so they wind down together; clear() then joins
// them. The responder and resources go only afterwards because tasks hold raw pointers into the
// resources (the stack's `parts`).
LocalControl::~LocalControl() {
  for (auto& task : tasks_) task.request_stop();
  tasks_.clear();
  responder_ = nullptr;
  resources_.reset();
}

ControlResponse LocalControl::perform(const ControlRequest& request, std::stop_token stop) const {
  std::optional<ControlResponse> first;
  // Later responses, such as the rest of a watch stream, are ignored.
  responder_(
      request,
      [&first](const ControlResponse& response) {
        if (!first) first = response;
      },
      stop);
  if (first) return *first;
  // The control service answers a stopped request with nothing.
  checkCancellation(stop);
  return ControlResponse::failure(request.id, ControlFailure("internalError", "没有得到结果"));
}

void LocalControl::stream(const ControlRequest& request,
                          const std::function<bool(const ControlResponse&)>& handler) const {
  auto [responses, continuation] = AsyncStream<ControlResponse>::make(BufferingPolicy::unbounded());
  // `request` is captured by reference; it outlives the thread because the jthread is joined when
  // this function returns.
  std::jthread producer([this, &request,
                         continuation = std::move(continuation)](std::stop_token stop) mutable {
    TaskContext::StopScope scope(stop);
    try {
      responder_(
          request,
          [&continuation](const ControlResponse& response) { continuation.yield(response); }, stop);
    } catch (const CancellationError&) {
    }
    // Runs whether the responder returned or was cancelled, so the reading loop below always ends.
    continuation.finish();
  });
  try {
    while (auto response = responses.next()) {
      if (!handler(*response)) break;
    }
  } catch (...) {
    // On a throwing handler the producer is stopped and the stream cancelled before the exception
    // leaves; the jthread destructor then joins it.
    producer.request_stop();
    responses.cancel();
    throw;
  }
  producer.request_stop();
  responses.cancel();
}

LocalControlCache::LocalControlCache(Builder builder) : builder_(std::move(builder)) {}

std::shared_ptr<LocalControl> LocalControlCache::shared(const SharedLocations& locations) {
  std::shared_ptr<Slot> slot;
  {
    std::lock_guard lock(mutex_);
    // Different locations build in parallel; callers for the same locations wait on the slot's
    // building mutex. A throwing builder leaves control null, so the next call retries.
    auto& entry = slots_[locations];
    if (!entry) entry = std::make_shared<Slot>();
    slot = entry;
  }
  std::lock_guard building(slot->building);
  if (!slot->control) slot->control = builder_(locations);
  return slot->control;
}

void LocalControlCache::clear() {
  std::unordered_map<SharedLocations, std::shared_ptr<Slot>> slots;
  {
    std::lock_guard lock(mutex_);
    // Swapped out under the map lock; each reset then waits for any build still holding the slot.
    slots.swap(slots_);
  }
  for (auto& [locations, slot] : slots) {
    std::lock_guard building(slot->building);
    slot->control.reset();
  }
}

LocalControlCache& LocalControlCache::process() {
  // Never destroyed: the tool clears it before it returns from main, and
  // a stack must not be torn down by static destruction while other
  // statics it uses are already gone.
  static auto* cache = new LocalControlCache(buildDirectStack);
  return *cache;
}

}  // namespace orvane
