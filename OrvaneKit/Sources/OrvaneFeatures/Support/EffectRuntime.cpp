/*
 * Keeps a numbered table of registered effects, each with its stop source, and hands run bodies to
 * the executor inside a wrapper that skips a body cancelled before it starts, reports a
 * std::exception it throws, and records its end. A run ends in two steps: the worker drops the
 * body, calls the observer and lowers workers_, while the entry is erased only when a posted
 * closure reaches the main thread. Every kind of cancellation goes through stopWhere. Shutdown
 * sets shutDown_ so startRun and beginSequence refuse, then waits for workers_ to reach zero.
 */
#include "OrvaneFeatures/Support/EffectRuntime.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <utility>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneFeatures/Support/IssueReporting.hpp"

namespace orvane {
namespace {

// How long shutdown waits before it says which effect keeps it waiting.
constexpr auto kShutdownReportDelay = std::chrono::seconds(5);

bool contains(const EffectRuntime::Groups& groups, std::uint64_t group) {
  return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// Instance 0 stands for an inline child and appears in many paths, which is why endInstance never
// passes it here.
bool holdsInstance(const EffectPath& path, std::uint64_t instance) {
  return std::any_of(path.begin(), path.end(),
                     [&](const EffectScope& scope) { return scope.instance == instance; });
}

}  // namespace

EffectRuntime::EffectRuntime(MainThreadPost post, std::shared_ptr<EffectExecutor> executor)
    : post_(std::move(post)), executor_(std::move(executor)) {}

// Blocks until every handed-over body has returned; after an earlier shutdown that drained the
// workers it returns at once.
EffectRuntime::~EffectRuntime() { shutdown(); }

void EffectRuntime::setRunObserver(RunObserver observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

// Numbering starts at 1, so a group from here is never 0.
std::uint64_t EffectRuntime::makeGroup() {
  std::lock_guard lock(mutex_);
  return nextGroup_++;
}

bool EffectRuntime::startRun(RunSpec spec, std::function<void(std::stop_token)> body,
                             std::function<void()> finished) {
  // Done before taking the lock, since cancel locks the mutex itself; the new run is not yet in
  // the table, so it cannot cancel itself.
  if (spec.cancelInFlight && spec.id) cancel(spec.path, *spec.id);
  std::stop_source stop;
  std::uint64_t number = 0;
  RunObserver observer;
  {
    std::lock_guard lock(mutex_);
    // Refused before anything is counted: body and finished are dropped uncalled.
    if (shutDown_ || isEndedLocked(spec.path)) return false;
    number = nextEntry_++;
    entries_.emplace(number, Entry{std::move(spec.path), std::move(spec.id), std::move(spec.groups),
                                   stop, std::move(finished), std::move(spec.label)});
    // Counted before the hand-over so shutdown also waits for a body that is skipped as cancelled.
    ++workers_;
    // A copy taken under the lock and called outside it, so setRunObserver from another thread
    // cannot change it mid-call.
    observer = observer_;
  }
  const std::stop_token token = stop.get_token();
  if (observer.started) observer.started(token);
  // Captured on the calling thread so the body sees that thread's context on its worker.
  TaskContext context = TaskContext::capture();
  context.stopToken = token;
  try {
    executor_->execute([this, number, token, context = std::move(context), body = std::move(body),
                        ended = std::move(observer.ended)]() mutable {
      // A skipped body still reaches ended and finishRun below, which keeps workers_ balanced.
      if (!token.stop_requested()) {
        TaskContext::Scope scope(context);
        try {
          body(token);
        } catch (const CancellationError&) {
          // Cancelled: the ordinary way for a body to give up.
        } catch (const std::exception& error) {
          reportIssue(
              std::string("An effect ended with an error that it did not send as an action: ") +
              error.what());
        }
      }
      // The body's captures (client copies) go before the run counts as ended.
      body = nullptr;
      if (ended) ended(token);
      finishRun(number);
    });
  } catch (...) {
    // The executor could not take the work (no thread could be started).
    {
      std::lock_guard lock(mutex_);
      entries_.erase(number);
      --workers_;
    }
    workersDone_.notify_all();
    throw;
  }
  return true;
}

void EffectRuntime::finishRun(std::uint64_t number) {
  std::function<void()> finished;
  MainThreadPost post;
  {
    std::lock_guard lock(mutex_);
    if (auto found = entries_.find(number); found != entries_.end()) {
      finished = std::move(found->second.finished);
    }
    // After shutdown nothing is posted: finished never runs and the entry stays until shutdown
    // clears the table.
    if (!shutDown_) post = post_;
  }
  // The run stays registered until this reaches the main thread, behind
  // everything its body sent: until then a cancellation still stops it, and
  // drops what it sent.
  if (post) {
    // The weak reference lets a late post do nothing once the runtime is gone.
    post([weak = weak_from_this(), number, finished = std::move(finished)] {
      auto self = weak.lock();
      if (!self) return;
      {
        std::lock_guard lock(self->mutex_);
        self->entries_.erase(number);
      }
      if (finished) finished();
    });
  }
  // Released here, not at scope exit, so the captures die before workers_ drops below.
  finished = nullptr;
  post = nullptr;
  // Last: once the count drops, shutdown may return and the runtime go away,
  // so nothing of it is touched after this lock is released.
  std::lock_guard lock(mutex_);
  --workers_;
  workersDone_.notify_all();
}

// A sequence has no ID and adds no worker, so cancel by ID never meets it and shutdown does not
// wait for it.
std::optional<EffectRuntime::Sequence> EffectRuntime::beginSequence(EffectPath path, Groups groups,
                                                                    std::string label) {
  std::lock_guard lock(mutex_);
  if (shutDown_ || isEndedLocked(path)) return std::nullopt;
  const std::uint64_t number = nextEntry_++;
  std::stop_source stop;
  entries_.emplace(
      number, Entry{std::move(path), std::nullopt, std::move(groups), stop, {}, std::move(label)});
  return Sequence{number, stop.get_token()};
}

void EffectRuntime::endSequence(std::uint64_t number) {
  std::lock_guard lock(mutex_);
  entries_.erase(number);
}

template <class Predicate>
void EffectRuntime::stopWhere(Predicate matches) {
  std::vector<std::stop_source> stops;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [number, entry] : entries_) {
      if (matches(entry)) stops.push_back(entry.stop);
    }
  }
  // Outside the lock: stop callbacks are the effects' own code.
  for (auto& stop : stops) stop.request_stop();
}

void EffectRuntime::cancel(const EffectPath& path, const CancellationID& id) {
  // Both the ID and the whole path must match, every scope's tag and instance.
  stopWhere([&](const Entry& entry) { return entry.id && *entry.id == id && entry.path == path; });
}

void EffectRuntime::cancelGroup(std::uint64_t group) {
  stopWhere([&](const Entry& entry) { return contains(entry.groups, group); });
}

// Returning for 0 keeps inline children from being ended and from matching every inline scope.
void EffectRuntime::endInstance(std::uint64_t instance) {
  if (instance == 0) return;
  {
    std::lock_guard lock(mutex_);
    // Marked before stopping, so a run started in between is already refused at registration.
    endedInstances_.insert(instance);
  }
  stopWhere([&](const Entry& entry) { return holdsInstance(entry.path, instance); });
}

bool EffectRuntime::isEnded(const EffectPath& path) const {
  std::lock_guard lock(mutex_);
  return isEndedLocked(path);
}

bool EffectRuntime::isEndedLocked(const EffectPath& path) const {
  return std::any_of(path.begin(), path.end(), [&](const EffectScope& scope) {
    return scope.instance != 0 && endedInstances_.contains(scope.instance);
  });
}

void EffectRuntime::cancelAll() {
  stopWhere([](const Entry&) { return true; });
}

bool EffectRuntime::isRunning(std::uint64_t group) const {
  std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const auto& item) { return contains(item.second.groups, group); });
}

// Counts sequences and runs whose body returned but whose end has not yet reached the main thread.
std::size_t EffectRuntime::runningCount() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::vector<std::string> EffectRuntime::runningLabels() const {
  std::vector<std::pair<std::uint64_t, std::string>> numbered;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [number, entry] : entries_) numbered.emplace_back(number, entry.label);
  }
  // Entry numbers grow with each start, so sorting gives start order; entries 3 "b" and 1 "a" give
  // "a", "b".
  std::sort(numbered.begin(), numbered.end());
  std::vector<std::string> labels;
  labels.reserve(numbered.size());
  for (auto& [number, label] : numbered) labels.push_back(std::move(label));
  return labels;
}

void EffectRuntime::shutdown() {
  {
    std::lock_guard lock(mutex_);
    // Repeated calls return at once only when no worker remains; otherwise they wait again.
    if (shutDown_ && workers_ == 0) return;
    shutDown_ = true;
  }
  // Called with the lock released, since stopWhere takes it.
  cancelAll();
  std::unique_lock lock(mutex_);
  if (!workersDone_.wait_for(lock, kShutdownReportDelay, [&] { return workers_ == 0; })) {
    const std::size_t waiting = workers_;
    // Unlocked while reporting, as a reporter may block or report in turn.
    lock.unlock();
    reportIssue("The store waits for " + std::to_string(waiting) +
                " effect(s) that do not honour their stop token");
    lock.lock();
    workersDone_.wait(lock, [&] { return workers_ == 0; });
  }
  // Nothing continues a sequence or ends a run on the main thread any more.
  entries_.clear();
}

}  // namespace orvane
