#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <unordered_map>
#include <vector>

#include "OrvaneControl/ControlRequest.hpp"
#include "OrvaneControl/ControlResponse.hpp"
#include "OrvaneControl/SharedLocations.hpp"

namespace orvane {

// The tool's in-process stack for the direct route: the keyboard services
// and the control service that the application would run, answering the
// tool's requests with no socket in between. Built once per set of shared
// locations and kept until the tool ends (LocalControlCache).
class LocalControl {
 public:
  using Send = std::function<void(const ControlResponse&)>;
  // Answers one request through `send` (one response, or a stream of them
  // for watch until `stop` is requested or the stream ends): the control
  // service's respond.
  using Responder =
      std::function<void(const ControlRequest& request, const Send& send, std::stop_token stop)>;
  // A background task; it must return soon after `stop` is requested.
  using Task = std::function<void(std::stop_token stop)>;

  // `resources` keeps alive whatever the responder works over (the HID side,
  // the core services, the automation); the tasks start at once.
  LocalControl(Responder responder, std::shared_ptr<void> resources, std::vector<Task> tasks);
  // Stops the tasks and waits for them, then releases the responder and the
  // resources in that order.
  ~LocalControl();
  LocalControl(const LocalControl&) = delete;
  LocalControl& operator=(const LocalControl&) = delete;

  // The first response to `request`, or an "internalError" failure when the
  // responder sent none. Runs the responder on the calling thread with
  // `stop`, which ends the request early (CancellationError).
  ControlResponse perform(const ControlRequest& request, std::stop_token stop = {}) const;

  // Hands each response to `handler` in order until it returns false or the
  // responder's stream ends. The responder runs on a thread of its own with
  // an unbounded buffer between them, so it never waits for the handler; it
  // is stopped and joined before this returns.
  void stream(const ControlRequest& request,
              const std::function<bool(const ControlResponse&)>& handler) const;

 private:
  std::shared_ptr<void> resources_;
  Responder responder_;
  std::vector<std::jthread> tasks_;
};

// The process's LocalControl per set of shared locations. Concurrent first
// calls for the same locations build one stack: the others wait for it. A
// build that fails caches nothing, so the next call tries again.
class LocalControlCache {
 public:
  // Builds a stack, or throws (CLIError for a refusal).
  using Builder = std::function<std::shared_ptr<LocalControl>(const SharedLocations&)>;

  explicit LocalControlCache(Builder builder);

  std::shared_ptr<LocalControl> shared(const SharedLocations& locations);
  // Drops every entry; a stack ends when its last user lets go of it.
  void clear();

  // The process's cache, over the direct stack's builder.
  static LocalControlCache& process();

 private:
  struct Slot {
    std::mutex building;
    std::shared_ptr<LocalControl> control;
  };

  Builder builder_;
  std::mutex mutex_;  // guards slots_ only; builds run outside it
  std::unordered_map<SharedLocations, std::shared_ptr<Slot>> slots_;
};

}  // namespace orvane
