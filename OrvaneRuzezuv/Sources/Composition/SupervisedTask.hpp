#pragma once

#include <functional>
#include <mutex>
#include <thread>

namespace orvane {

// The holder of one long-running task of the application (the relay of other
// processes' configuration changes). Starting a task replaces the one held
// and ends it; cancelling ends the one held. A task runs on a thread of its
// own with its stop token bound as the task context's, so the services it
// calls see the cancellation; it must return soon after the token is
// requested.
//
// Ending a task requests its stop and waits for it to return, outside the
// holder's lock; destroying the holder ends its task the same way, so that
// no task outlives the services it works over. Safe to use from any thread,
// but never from the held task itself.
class SupervisedTask {
 public:
  using Operation = std::function<void()>;

  SupervisedTask() = default;
  ~SupervisedTask();
  SupervisedTask(const SupervisedTask&) = delete;
  SupervisedTask& operator=(const SupervisedTask&) = delete;

  // Runs `operation` as the held task; the task held before, if any, is
  // ended after the new one is in place.
  void start(Operation operation);
  // Ends the held task, if any; the holder then holds none.
  void cancel();
  // Whether a task is held (it may have returned by itself already).
  bool isHolding() const;

 private:
  mutable std::mutex mutex_;  // guards task_ only
  std::jthread task_;
};

}  // namespace orvane
