/*
 * Holds at most one std::jthread under a mutex. start swaps a new thread in and cancel swaps an
 * empty one in. Each then requests a stop on the thread it took out and joins it after the lock is
 * released, so a slow task never keeps isHolding waiting on the lock.
 */
#include "Composition/SupervisedTask.hpp"

#include <stop_token>
#include <utility>

#include "OrvaneCore/Concurrency/TaskContext.hpp"

namespace orvane {

SupervisedTask::~SupervisedTask() { cancel(); }

void SupervisedTask::start(Operation operation) {
  std::jthread task([operation = std::move(operation)](std::stop_token stop) {
    // The scope binds this thread's stop token as the task context's for the whole run of
    // operation, so services it calls see start or cancel requesting the stop.
    const TaskContext::StopScope scope(std::move(stop));
    operation();
  });
  std::jthread previous;
  {
    const std::lock_guard lock(mutex_);
    previous = std::exchange(task_, std::move(task));
  }
  // Ended outside the lock: the previous task may take a moment to return.
  if (previous.joinable()) {
    previous.request_stop();
    previous.join();
  }
}

void SupervisedTask::cancel() {
  std::jthread held;
  {
    const std::lock_guard lock(mutex_);
    held = std::move(task_);
  }
  if (held.joinable()) {
    held.request_stop();
    held.join();
  }
}

bool SupervisedTask::isHolding() const {
  const std::lock_guard lock(mutex_);
  return task_.joinable();
}

}  // namespace orvane
