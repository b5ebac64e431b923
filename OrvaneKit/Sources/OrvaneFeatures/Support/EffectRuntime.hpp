#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "OrvaneFeatures/Support/CancellationID.hpp"
#include "OrvaneFeatures/Support/EffectExecutor.hpp"
#include "OrvaneFeatures/Support/EffectScope.hpp"
#include "OrvaneFeatures/Support/MainThreadPost.hpp"

namespace orvane {

// The part of a store that does not depend on its feature's types: the table
// of running effects with their stop sources, cancellation by ID, by task
// handle, by child instance and all at once, and the hand-over of effect
// bodies to the executor. The store's main thread starts and cancels; workers
// report the end of a body. Every member is safe from any thread.
//
// An entry is either a run (a body on a worker, until its end has reached the
// main thread) or a sequence (a concatenation still to continue); both count
// as running. The runtime must be owned by a std::shared_ptr.
class EffectRuntime : public std::enable_shared_from_this<EffectRuntime> {
 public:
  using Groups = std::vector<std::uint64_t>;

  struct RunSpec {
    EffectPath path;
    std::optional<CancellationID> id;
    bool cancelInFlight = false;
    // The task handles that cover the effect.
    Groups groups;
    // What started it, for test reports; empty in the application.
    std::string label;
  };

  struct Sequence {
    std::uint64_t number = 0;
    std::stop_token stop;
  };

  // Told when a run is registered (on the main thread, before its body is
  // handed to the executor) and when its body has returned (on its worker).
  struct RunObserver {
    std::function<void(const std::stop_token&)> started;
    std::function<void(const std::stop_token&)> ended;
  };

  EffectRuntime(MainThreadPost post, std::shared_ptr<EffectExecutor> executor);
  // Shuts down (see shutdown()).
  ~EffectRuntime();
  EffectRuntime(const EffectRuntime&) = delete;
  EffectRuntime& operator=(const EffectRuntime&) = delete;

  void setRunObserver(RunObserver observer);

  // A new task-handle group.
  std::uint64_t makeGroup();

  // Registers a run and hands `body` to the executor. The body is skipped when
  // its run is cancelled before it starts; it runs inside a TaskContext that
  // carries its stop token and the trace context and origin of the calling
  // thread. After it returned, `finished` is posted to the main thread. False,
  // with nothing started, after shutdown or when the path belongs to an ended
  // instance. With `cancelInFlight`, runs of the same path and ID are cancelled
  // first.
  bool startRun(RunSpec spec, std::function<void(std::stop_token)> body,
                std::function<void()> finished);

  // Registers a concatenation that is to continue; none after shutdown or for
  // an ended instance.
  std::optional<Sequence> beginSequence(EffectPath path, Groups groups, std::string label);
  void endSequence(std::uint64_t number);

  void cancel(const EffectPath& path, const CancellationID& id);
  void cancelGroup(std::uint64_t group);
  // Cancels what the instance started and marks it ended for good.
  void endInstance(std::uint64_t instance);
  bool isEnded(const EffectPath& path) const;
  void cancelAll();

  bool isRunning(std::uint64_t group) const;
  std::size_t runningCount() const;
  // The labels of the runs and sequences still registered.
  std::vector<std::string> runningLabels() const;

  // Refuses new work, cancels everything and waits until every body handed to
  // the executor has returned (also those that were cancelled before they
  // started). Effects honour their stop tokens, so the wait is short; one that
  // does not is reported after a few seconds and still waited for, so that no
  // body outlives the store's dependencies.
  void shutdown();

 private:
  struct Entry {
    EffectPath path;
    std::optional<CancellationID> id;
    Groups groups;
    std::stop_source stop;
    std::function<void()> finished;
    std::string label;
  };

  void finishRun(std::uint64_t number);
  bool isEndedLocked(const EffectPath& path) const;
  template <class Predicate>
  void stopWhere(Predicate matches);

  const MainThreadPost post_;
  const std::shared_ptr<EffectExecutor> executor_;
  RunObserver observer_;

  mutable std::mutex mutex_;
  std::condition_variable workersDone_;
  std::unordered_map<std::uint64_t, Entry> entries_;
  std::unordered_set<std::uint64_t> endedInstances_;
  std::uint64_t nextEntry_ = 1;
  std::uint64_t nextGroup_ = 1;
  // Bodies handed to the executor whose wrapper has not returned yet.
  std::size_t workers_ = 0;
  bool shutDown_ = false;
};

}  // namespace orvane
